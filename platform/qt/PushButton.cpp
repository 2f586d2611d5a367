// The native push button: a QPushButton.
#include <QPushButton>
#include "Buttons.h"
#include "NativeWidget.h"
#include "QtConversions.h"

namespace platform {

namespace {
class TQtButton : public TQtNative<TNativeButton> {
public:
    TQtButton(TBitBtn& Owner, std::function<void()> Clicked) : TQtNative(new QPushButton, Owner) {
        auto* Button = static_cast<QPushButton*>(Widget.data());
        // No receiver object is named, so the connection lasts until the button is destroyed; the
        // lambda owns the callback, and whatever that refers to must live as long.
        QObject::connect(Button, &QPushButton::clicked, [Clicked = std::move(Clicked)] { Clicked(); });
        KeepTextReadable(Widget);
    }
    void SetCaption(const String& Caption) override {
        // Without a widget the cast yields null and the caption is dropped.
        if (auto* Button = qobject_cast<QPushButton*>(Widget.data())) Button->setText(ToQString(Caption));
    }
};
}  // namespace

std::unique_ptr<TNativeButton> NewNativeButton(TBitBtn& Owner, std::function<void()> Clicked) {
    return std::make_unique<TQtButton>(Owner, std::move(Clicked));
}

}  // namespace platform

#include "Buttons.h"

#include <QPushButton>
#include "Dispatch.h"
#include "NativeWidget.h"
#include "QtConversions.h"

namespace platform {

TBitBtn::TBitBtn(TComponent* AOwner) : TWinControl(AOwner) {
    auto* Button = new QPushButton;
    QObject::connect(Button, &QPushButton::clicked, [this] { Clicked(); });
    SetNative(std::make_unique<TNativeWidget>(Button));
    SetBounds(0, 0, 75, 25);
}

void TBitBtn::SetCaption(const String& Value) {
    TWinControl::SetCaption(Value);
    if (QPushButton* Button = WidgetOf<QPushButton>(this)) Button->setText(ToQString(Value));
}

void TBitBtn::Clicked() {
    DispatchEvent([this] { Click(); });
}

const TClassInfo& TBitBtn::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TBitBtn>("TBitBtn", &TWinControl::StaticClassInfo()).Build();
    return Info;
}

static TClassRegistrar RegisterBitBtn(TBitBtn::StaticClassInfo());

}  // namespace platform

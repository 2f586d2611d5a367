// The native single-line edit: a QLineEdit that lets in one line of text.
#include <QLineEdit>
#include "StdCtrls.h"
#include "NativeWidget.h"
#include "QtConversions.h"
#include "SingleLineInput.h"

namespace platform {

namespace {
class TQtEdit : public TQtNative<TNativeEdit> {
public:
    TQtEdit(TEdit& Owner, std::function<void()> Changed) : TQtNative(new QLineEdit, Owner) {
        auto* Edit = static_cast<QLineEdit*>(Widget.data());
        // setValidator takes no ownership; the validator is deleted with the edit because the edit
        // is its parent.
        Edit->setValidator(new TSingleLineValidator(Edit));
        // textChanged fires for text set by the program as well as typed, so a SetText that alters
        // the text also runs Changed.
        QObject::connect(Edit, &QLineEdit::textChanged, [Changed = std::move(Changed)] { Changed(); });
        KeepTextReadable(Widget);
    }
    String Text() const override {
        // Once Qt has deleted the edit along with a parent, Widget is null and the text reads as
        // empty.
        const auto* Edit = qobject_cast<const QLineEdit*>(Widget.data());
        return Edit ? FromQString(Edit->text()) : String();
    }
    void SetText(const String& Text) override {
        if (auto* Edit = qobject_cast<QLineEdit*>(Widget.data())) Edit->setText(ToQString(Text));
    }
};
}  // namespace

std::unique_ptr<TNativeEdit> NewNativeEdit(TEdit& Owner, std::function<void()> Changed) {
    return std::make_unique<TQtEdit>(Owner, std::move(Changed));
}

}  // namespace platform

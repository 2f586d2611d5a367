#include "StdCtrls.h"

#include <QLineEdit>
#include "Accessibility.h"
#include "Dispatch.h"
#include "SingleLineInput.h"
#include "NativeWidget.h"
#include "QtConversions.h"

namespace platform {

// ---- TLabel --------------------------------------------------------------------------------

namespace {
// A reference to a windowed control of the same description, resolved once it is all read.
TPropertySetter FocusControlProperty() {
    return [](TComponent* Instance, const TPropertyValue& Value, TDescriptionReader& Reader) {
        auto* Label = static_cast<TLabel*>(Instance);
        Reader.Reference(Value, [Label, Value, &Reader](TComponent* Found) {
            auto* Control = dynamic_cast<TWinControl*>(Found);
            if (!Control) Reader.Fail(Value, Value.Str + " is not a windowed control");
            Label->SetFocusControl(Control);
        });
    };
}
}  // namespace

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}

// Invalidates the old area and, through the new size, the new one.
void TLabel::SetCaption(const String& Value) {
    Invalidate();
    TGraphicControl::SetCaption(Value);
    AdjustSize();
    AccessibleNameChanged(this);
}

void TLabel::FontChanged() {
    TGraphicControl::FontChanged();
    AdjustSize();
}

void TLabel::SetTransparent(bool Value) {
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
    FAutoSize = Value;
    AdjustSize();
}

void TLabel::SetFocusControl(TWinControl* Value) {
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (FFocusControl) FFocusControl->FreeNotification(this);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// A transparent label draws only its letters over what lies beneath.
void TLabel::Paint() {
    TCanvas& Canvas = *TGraphicControl::Canvas();
    Canvas.Font().Assign(Font());
    if (FTransparent) {
        Canvas.Brush().SetStyle(bsClear);
    } else {
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(Color());
        Canvas.FillRect(Rect(0, 0, Width(), Height()));
    }
    Canvas.TextOut(0, 0, Caption());
}

// An empty caption still takes the height of a line.
void TLabel::AdjustSize() {
    if (!FAutoSize) return;
    TCanvas& Canvas = *TGraphicControl::Canvas();
    Canvas.Font().Assign(Font());
    const String Measured = Caption().empty() ? String(" ") : Caption();
    SetBounds(Left(), Top(), Canvas.TextWidth(Measured), Canvas.TextHeight(Measured));
}

const TClassInfo& TLabel::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TLabel>("TLabel", &TGraphicControl::StaticClassInfo())
                                       .Boolean("Transparent", &TLabel::SetTransparent)
                                       .Boolean("AutoSize", &TLabel::SetAutoSize)
                                       .Property("FocusControl", FocusControlProperty())
                                       .Build();
    return Info;
}

static TClassRegistrar RegisterLabel(TLabel::StaticClassInfo());

// ---- TEdit ---------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    auto* Edit = new QLineEdit;
    Edit->setValidator(new TSingleLineValidator(Edit));
    QObject::connect(Edit, &QLineEdit::textChanged, [this] { DispatchEvent([this] { Change(); }); });
    SetNative(std::make_unique<TNativeWidget>(Edit));
    SetBounds(0, 0, 121, 21);
}

String TEdit::Text() const {
    const QLineEdit* Edit = WidgetOf<QLineEdit>(this);
    return Edit ? FromQString(Edit->text()) : String();
}

void TEdit::SetText(const String& Value) {
    if (QLineEdit* Edit = WidgetOf<QLineEdit>(this)) Edit->setText(ToQString(Value));
}

void TEdit::Change() {
    if (FOnChange) FOnChange(this);
}

const TClassInfo& TEdit::StaticClassInfo() {
    static const TClassInfo Info =
        TClassBuilder<TEdit>("TEdit", &TWinControl::StaticClassInfo())
            .Str("Text", &TEdit::SetText)
            .Notify("OnChange", &TEdit::SetOnChange)
            .Build();
    return Info;
}

static TClassRegistrar RegisterEdit(TEdit::StaticClassInfo());

}  // namespace platform

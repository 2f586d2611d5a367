/*
 * Provides a label that draws itself and an edit box that wraps a native control. Caption, font
 * and auto-size changes of the label lead to AdjustSize, which measures the text and sets the
 * bounds. The edit keeps no text here: reads and writes go to the native control, whose change
 * callback returns through DispatchEvent to Change and then to the OnChange handler. Both classes
 * describe their settable properties in StaticClassInfo, which a static registrar picks up at
 * start-up.
 */
#include "StdCtrls.h"

#include "AccessibilityHooks.h"
#include "Dispatch.h"
#include "LayerAccess.h"
#include "NativeControls.h"
#include "ReferenceProperty.h"

namespace platform {

// ---- TLabel --------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}

// Invalidates the old area and, through the new size, the new one.
void TLabel::SetCaption(const String& Value) {
    Invalidate();
    TGraphicControl::SetCaption(Value);
    // Measures the caption just stored, so it has to follow the base call.
    AdjustSize();
    Accessibility().NameChanged(*this);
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
    // The old registration goes first, so setting the same control again still ends registered.
    // Null just clears the link.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (FFocusControl) FFocusControl->FreeNotification(this);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    // The label does not own this control; without the reset the pointer would dangle once the
    // control is gone.
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// A transparent label draws only its letters over what lies beneath.
void TLabel::Paint() {
    TCanvas& Canvas = *TGraphicControl::Canvas();
    // The same font AdjustSize measures with, so the text fits the bounds set there.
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
    // Built on the first call, so the base class's info is ready whatever order the static
    // initialisers run in.
    static const TClassInfo Info =
        TClassBuilder<TLabel>("TLabel", &TGraphicControl::StaticClassInfo())
            .Boolean("Transparent", &TLabel::SetTransparent)
            .Boolean("AutoSize", &TLabel::SetAutoSize)
            .Property("FocusControl", ReferenceProperty(&TLabel::SetFocusControl, "a windowed control"))
            .Build();
    return Info;
}

static TClassRegistrar RegisterLabel(TLabel::StaticClassInfo());

// ---- TEdit ---------------------------------------------------------------------------------

namespace {
// The cast is unchecked and rests on the constructor having installed the result of NewNativeEdit.
TNativeEdit* NativeEdit(const TEdit* Edit) { return static_cast<TNativeEdit*>(TLayerAccess::Native(*Edit)); }
}  // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    // Both lambdas capture this, so the native control must not call back after the edit is gone.
    TLayerAccess::SetNative(*this, NewNativeEdit(*this, [this] { DispatchEvent([this] { Change(); }); }));
    SetBounds(0, 0, 121, 21);
}

String TEdit::Text() const { return NativeEdit(this)->Text(); }

void TEdit::SetText(const String& Value) { NativeEdit(this)->SetText(Value); }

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

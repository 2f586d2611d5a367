/*
 * Keeps the state controls share, such as parent, bounds, visibility and caption. The setters only
 * record values and draw nothing; the TWinControl versions pass theirs on to TControl. TWinControl
 * also keeps a list of child controls and owns a native widget. TForm calls these setters first,
 * then updates its own window.
 */
#include "Controls.h"
#include "Forms.h"
#include "internal/Widgets.h"

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}
TControl::~TControl() = default;
void TControl::SetParent(TWinControl* AParent) { FParent = AParent; }
// Anything that is not a TWinControl, null included, casts to null and so clears the parent.
void TControl::SetParentComponent(TComponent* Value) { SetParent(dynamic_cast<TWinControl*>(Value)); }
TForm* TControl::ParentForm() const { return nullptr; }
// Stored as given, negatives too. An AutoSize form reads them back: Left 10 with Width 80 needs a
// client 90 wide.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FLeft = ALeft; FTop = ATop; FWidth = AWidth; FHeight = AHeight;
}
void TControl::SetVisible(bool Value) { FVisible = Value; }
void TControl::SetEnabled(bool Value) { FEnabled = Value; }
void TControl::SetCaption(const String& Value) { FCaption = Value; }
void TControl::SetColor(TColor Value) { FColor = Value; }
void TControl::FontChanged() {}
void TControl::SetShowHint(bool Value) { FShowHint = Value; }
void TControl::Invalidate() {}
void TControl::MouseDown(TMouseButton, TShiftState, int, int) {}
void TControl::MouseUp(TMouseButton, TShiftState, int, int) {}
void TControl::MouseMove(TShiftState, int, int) {}
void TControl::Click() { if (FOnClick) FOnClick(this); }
const TClassInfo& TControl::StaticClassInfo() {
    // Built on the first call and kept, so references handed to derived classes stay valid.
    static const TClassInfo Info = TClassBuilder<TControl>("TControl", &TComponent::StaticClassInfo(), true).Build();
    return Info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}
TWinControl::~TWinControl() = default;
// A form's first showing focuses the lowest value; among 2, 0, 0 the first 0 met wins.
void TWinControl::SetTabOrder(int Value) { FTabOrder = Value; }
void TWinControl::SetFocus() {}
bool TWinControl::Focused() const { return false; }
void TWinControl::SetParent(TWinControl* AParent) { TControl::SetParent(AParent); }
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) { TControl::SetBounds(ALeft, ATop, AWidth, AHeight); }
// TForm::Show names this version to set the flag, since TForm::SetVisible would lead back to Show.
void TWinControl::SetVisible(bool Value) { TControl::SetVisible(Value); }
void TWinControl::SetEnabled(bool Value) { TControl::SetEnabled(Value); }
void TWinControl::FontChanged() {}
void TWinControl::InsertControl(TControl* Control) { FControls.push_back(Control); }
// Erases each matching entry, so a control inserted twice goes in one call; the control is not
// deleted.
void TWinControl::RemoveControl(TControl* Control) { std::erase(FControls, Control); }
void TWinControl::SetNative(std::unique_ptr<TNativeWidget> Native) { FNative = std::move(Native); }
const TClassInfo& TWinControl::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TWinControl>("TWinControl", &TControl::StaticClassInfo(), true).Build();
    return Info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
TGraphicControl::~TGraphicControl() = default;
TCanvas* TGraphicControl::Canvas() { return &FCanvas; }
const TClassInfo& TGraphicControl::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TGraphicControl>("TGraphicControl", &TControl::StaticClassInfo(), true).Build();
    return Info;
}

/*
 * Keeps the tree of controls and mirrors its state into native controls and the form's window.
 * Setters store the value in TControl, then ask for a repaint, and those that affect layout also
 * realign the form. TWinControl repeats changes to its native control, while TGraphicControl draws
 * on the form and has a native focus holder only as a tab stop. Repaints of windowless controls
 * and realigning find the form by walking up the parents, so they do nothing for a control that is
 * not on one.
 */
#include "Controls.h"

#include <algorithm>
#include "Forms.h"
#include "FormWindow.h"
#include "LayerAccess.h"
#include "NativeControls.h"

namespace platform {

namespace {
void RealignFormOf(const TControl* Control) {
    if (TForm* Form = Control->ParentForm()) TLayerAccess::RealignClient(*Form);
}

void PlaceNative(const TControl* Control) {
    if (TNativeControl* Native = NativeOf(*Control)) Native->Place(*Control);
}

// Keyboard focus moves through the windowed children in TabOrder, then through the windowless
// ones that take it, in creation order.
void ReorderTabs(const TWinControl* Parent) {
    if (!Parent) return;
    std::vector<TWinControl*> Placed;
    std::vector<TNativeControl*> Windowless;
    for (TControl* Child : Parent->Controls()) {
        TNativeControl* Native = NativeOf(*Child);
        if (!Native || !Native->Placed()) continue;
        if (auto* Windowed = dynamic_cast<TWinControl*>(Child))
            Placed.push_back(Windowed);
        else
            Windowless.push_back(Native);
    }
    // The sort is stable, so children with equal TabOrder keep their order in the parent's list.
    std::stable_sort(Placed.begin(), Placed.end(),
                     [](const TWinControl* A, const TWinControl* B) { return A->TabOrder() < B->TabOrder(); });
    std::vector<TNativeControl*> Chain;
    for (const TWinControl* Windowed : Placed) Chain.push_back(TLayerAccess::Native(*Windowed));
    Chain.insert(Chain.end(), Windowless.begin(), Windowless.end());
    // Links neighbours pairwise: windowed children with TabOrder 2, 0, 1 are chained as 0, 1, 2,
    // followed by the windowless ones. The first has no predecessor to set, and chains of fewer
    // than two need no links.
    for (size_t I = 1; I < Chain.size(); ++I) Chain[I]->FollowInTabOrder(*Chain[I - 1]);
}

constexpr TIdentMapEntry CharsetNames[] = {{DEFAULT_CHARSET, "DEFAULT_CHARSET"}, {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"}};

// By number or by name.
TFontCharset CharsetValue(const TPropertyValue& Value, TDescriptionReader& Reader) {
    if (Value.Kind == TPropertyValue::Integer) {
        String Name;
        const int Number = int(Value.Int);
        // The comparison with Value.Int catches numbers that int cannot hold, which could
        // otherwise be cut down to a supported one. Numbers missing from CharsetNames are refused
        // as well.
        if (Number != Value.Int || !IntToIdent(Number, Name, CharsetNames))
            Reader.Fail(Value, "unsupported character set " + std::to_string(Value.Int));
        return TFontCharset(Number);
    }
    const String& Name = Reader.IdentValue(Value);
    int Charset = 0;
    if (!IdentToInt(Name, Charset, CharsetNames)) Reader.Fail(Value, "unsupported character set " + Name);
    return TFontCharset(Charset);
}

bool BoldValue(const TPropertyValue& Value, TDescriptionReader& Reader) {
    if (Value.Kind != TPropertyValue::Set) Reader.Fail(Value, "Font.Style must be a set, such as [fsBold]");
    // An empty set yields false, so it turns bold off.
    bool Bold = false;
    for (const String& Item : Value.Items) {
        if (Item != "fsBold") Reader.Fail(Value, "unsupported font style " + Item);
        Bold = true;
    }
    return Bold;
}

// A Font.* property: changes the control's font in place, then tells the control.
template <class Apply>
TPropertySetter FontProperty(Apply Change) {
    return [Change](TComponent* Instance, const TPropertyValue& Value, TDescriptionReader& Reader) {
        // The cast holds because these setters are registered in TControl's own class information,
        // which serves controls and their descendants.
        auto* Control = static_cast<TControl*>(Instance);
        Change(Control->Font(), Value, Reader);
        Control->FontChanged();
    };
}
}  // namespace

TColor ColorValue(const TPropertyValue& Value, TDescriptionReader& Reader) {
    // Keeps the low 32 bits, so -1 becomes 0xFFFFFFFF before the conversion to TColor.
    if (Value.Kind == TPropertyValue::Integer) return TColor(uint32_t(Value.Int));
    TColor Color = clBlack;
    if (!IdentToColor(Reader.IdentValue(Value), Color)) Reader.Fail(Value, "unknown colour " + Value.Str);
    return Color;
}

// ---- TControl ------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

// Detaches from the parent, whose list holds plain pointers and would otherwise keep one to a
// destroyed control.
TControl::~TControl() { TControl::SetParent(nullptr); }

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (FParent) {
        // The repaint and Forget must come before FParent is cleared, since both reach the form's
        // window through the parent chain.
        Invalidate();
        if (TFormWindow* Window = FormWindowOf(*this)) Window->Forget(*this);
        TWinControl* Old = FParent;
        FParent = nullptr;
        Old->RemoveControl(this);
        // Starts from the old parent because this control no longer leads to the form.
        RealignFormOf(Old);
    }
    FParent = AParent;
    if (!FParent) return;
    FParent->InsertControl(this);
    // A control that has not chosen a font takes its parent's.
    if (FFont == TFont() && !(FParent->Font() == FFont)) {
        // Happens only while a parent is being set; a later change of the parent's font is not
        // passed on from here. A font equal to a default TFont counts as not chosen, even if it
        // was set explicitly.
        FFont = FParent->Font();
        FontChanged();
    }
    Invalidate();
    RealignFormOf(this);
}

void TControl::SetParentComponent(TComponent* Value) {
    auto* Container = dynamic_cast<TWinControl*>(Value);
    // The cast gives null both for a null Value and for a component that is not a windowed
    // control; the message tells the two apart.
    if (!Container) throw EDescriptionError(Name() + " cannot be placed on " + (Value ? Value->Name() : String("nothing")));
    SetParent(Container);
}

// Forms are their own form.
TForm* TControl::ParentForm() const {
    const TControl* Top = this;
    while (Top->Parent()) Top = Top->Parent();
    // Null when the topmost control is not a form. That includes a form whose destruction has
    // reached ~TWinControl: its dynamic type is no longer TForm, so children leaving it then touch
    // neither its window nor its layout.
    return dynamic_cast<TForm*>(const_cast<TControl*>(Top));
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    // Invalidated before and after the change, so that both the area left behind and the newly
    // covered one are repainted.
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
    BoundsChanged();
    RealignFormOf(this);
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    Invalidate();
    FVisible = Value;
    Invalidate();
    RealignFormOf(this);
}

void TControl::SetEnabled(bool Value) {
    FEnabled = Value;
    Invalidate();
}

void TControl::SetCaption(const String& Value) {
    FCaption = Value;
    Invalidate();
}

void TControl::SetColor(TColor Value) {
    FColor = Value;
    Invalidate();
}

void TControl::FontChanged() { Invalidate(); }

// Choosing ShowHint stops following the parent's.
void TControl::SetShowHint(bool Value) {
    FShowHint = Value;
    FParentShowHint = false;
}

// A windowless control's area of its form's surface.
void TControl::Invalidate() {
    // RectOnForm is evaluated at the time of the call, so callers that move or detach the control
    // must invalidate before they change anything.
    if (TFormWindow* Window = FormWindowOf(*this)) Window->Invalidate(RectOnForm(*this));
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}

void TControl::Click() {
    if (FOnClick) FOnClick(this);
}

// Descendants inherit these properties through TClassInfo::FindProperty, which walks up the Parent
// links; a TBitBtn therefore accepts Left or Font.Size without listing them. The table is built on
// the first call and lives until the program ends, as the registry's pointers to class information
// require.
const TClassInfo& TControl::StaticClassInfo() {
    static const TClassInfo Info =
        TClassBuilder<TControl>("TControl", &TComponent::StaticClassInfo(), true)
            .Int("Left", &TControl::SetLeft)
            .Int("Top", &TControl::SetTop)
            .Int("Width", &TControl::SetWidth)
            .Int("Height", &TControl::SetHeight)
            .Boolean("Visible", &TControl::SetVisible)
            .Boolean("Enabled", &TControl::SetEnabled)
            .Str("Caption", &TControl::SetCaption)
            .Property("Color",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          static_cast<TControl*>(I)->SetColor(ColorValue(V, R));
                      })
            .Property("Font.Name", FontProperty([](TFont& F, const TPropertyValue& V, TDescriptionReader& R) {
                          F.SetName(R.TextValue(V));
                      }))
            .Property("Font.Height", FontProperty([](TFont& F, const TPropertyValue& V, TDescriptionReader& R) {
                          F.SetHeight(R.IntValue(V));
                      }))
            .Property("Font.Size", FontProperty([](TFont& F, const TPropertyValue& V, TDescriptionReader& R) {
                          F.SetSize(R.IntValue(V));
                      }))
            .Property("Font.Color", FontProperty([](TFont& F, const TPropertyValue& V, TDescriptionReader& R) {
                          F.SetColor(ColorValue(V, R));
                      }))
            .Property("Font.Style", FontProperty([](TFont& F, const TPropertyValue& V, TDescriptionReader& R) {
                          F.SetBold(BoldValue(V, R));
                      }))
            .Property("Font.Charset", FontProperty([](TFont& F, const TPropertyValue& V, TDescriptionReader& R) {
                          F.SetCharset(CharsetValue(V, R));
                      }))
            .Boolean("ShowHint", &TControl::SetShowHint)
            .Boolean("ParentShowHint", &TControl::SetParentShowHint)
            .Str("Hint", &TControl::SetHint)
            .Notify("OnClick", &TControl::SetOnClick)
            .Mouse("OnMouseDown", &TControl::SetOnMouseDown)
            .Mouse("OnMouseUp", &TControl::SetOnMouseUp)
            .Build();
    return Info;
}

// ---- TWinControl ---------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Walks a copy because SetParent(nullptr) erases the child from FControls, which would
    // invalidate the loop's iterators. The children are detached, not destroyed: their lifetime
    // belongs to their owner. They leave before the native control goes.
    for (TControl* Child : std::vector<TControl*>(FControls)) Child->SetParent(nullptr);
    FNative.reset();
}

void TWinControl::SetTabOrder(int Value) {
    // Siblings are not renumbered, so two children may share a value.
    FTabOrder = Value;
    ReorderTabs(Parent());
}

void TWinControl::SetFocus() {
    if (FNative) FNative->SetFocus();
}

bool TWinControl::Focused() const { return FNative && FNative->Focused(); }

void TWinControl::SetParent(TWinControl* AParent) {
    TControl::SetParent(AParent);
    // Placed after the parent is stored and before the tabs are chained, because ReorderTabs
    // passes over native controls that are not placed.
    PlaceNative(this);
    ReorderTabs(Parent());
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Reached even when the base class returned early for unchanged bounds, so the native control
    // is still given them.
    if (FNative) FNative->SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::SetVisible(bool Value) {
    TControl::SetVisible(Value);
    if (FNative) FNative->SetVisible(Value);
}

void TWinControl::SetEnabled(bool Value) {
    TControl::SetEnabled(Value);
    if (FNative) FNative->SetEnabled(Value);
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    // A font edited through Font() reaches the native control only when FontChanged is called.
    if (FNative) FNative->SetFont(Font());
}

// A windowed control repaints its own native control; one without (a form) is drawn by the layer.
void TWinControl::Invalidate() {
    if (FNative)
        FNative->Update();
    else
        TControl::Invalidate();
}

// New windowed children go to the end of the tab order until told otherwise.
void TWinControl::InsertControl(TControl* Control) {
    FControls.push_back(Control);
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    if (!Windowed || Windowed->FTabOrder >= 0) return;
    // A negative TabOrder marks a child that has none yet. The count already includes the new
    // child, hence the minus one: the third windowed child gets 2, however many windowless ones
    // stand between. A child that brings its own order keeps it.
    Windowed->FTabOrder = int(std::count_if(FControls.begin(), FControls.end(), [](TControl* C) {
                              return dynamic_cast<TWinControl*>(C) != nullptr;
                          })) - 1;
}

void TWinControl::RemoveControl(TControl* Control) { std::erase(FControls, Control); }

void TWinControl::SetNative(std::unique_ptr<TNativeControl> Native) {
    FNative = std::move(Native);
    if (!FNative) return;
    // A new native control knows nothing of what was set before it existed, so the enabled state
    // and font are handed over here. Bounds and visibility are not passed on directly, which is
    // why constructors such as TBitBtn's call SetBounds after installing it. Passing null just
    // drops the current one.
    FNative->SetEnabled(Enabled());
    FNative->SetFont(Font());
    PlaceNative(this);
}

TNativeControl* TLayerAccess::Native(const TWinControl& Control) { return Control.FNative.get(); }

void TLayerAccess::SetNative(TWinControl& Control, std::unique_ptr<TNativeControl> Native) {
    Control.SetNative(std::move(Native));
}

const TClassInfo& TWinControl::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TWinControl>("TWinControl", &TControl::StaticClassInfo(), true)
                                       .Int("TabOrder", &TWinControl::SetTabOrder)
                                       .Build();
    return Info;
}

// ---- TGraphicControl -----------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) { DrawOnForm(FCanvas, *this); }

// Leaves the form while still a windowless control, so nothing paints it half-destroyed.
TGraphicControl::~TGraphicControl() {
    TControl::SetParent(nullptr);
    FFocusHolder.reset();
}

TCanvas* TGraphicControl::Canvas() { return &FCanvas; }

void TGraphicControl::SetTabStop(bool Value) {
    if (Value == TabStop()) return;
    // The holder is what lets a windowless control take keyboard focus, so turning the tab stop
    // off destroys it. A new one has to be placed before ReorderTabs, which would otherwise skip
    // it.
    FFocusHolder.reset();
    if (Value) FFocusHolder = NewFocusHolder(*this);
    PlaceNative(this);
    ReorderTabs(Parent());
}

bool TGraphicControl::Focused() const { return FFocusHolder && FFocusHolder->Focused(); }

void TGraphicControl::SetParent(TWinControl* AParent) {
    TControl::SetParent(AParent);
    PlaceNative(this);
    ReorderTabs(Parent());
}

void TGraphicControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The focus holder is placed again after each change of bounds or visibility; without a holder
    // this does nothing.
    PlaceNative(this);
}

void TGraphicControl::SetVisible(bool Value) {
    TControl::SetVisible(Value);
    PlaceNative(this);
}

TNativeControl* TLayerAccess::FocusHolder(const TGraphicControl& Control) { return Control.FFocusHolder.get(); }

TNativeControl* NativeOf(const TControl& Control) {
    // Null for a windowed control that has no native one, such as a form. A graphic control yields
    // its focus holder, so null there means it is no tab stop. Callers must check the result.
    if (auto* Windowed = dynamic_cast<const TWinControl*>(&Control)) return TLayerAccess::Native(*Windowed);
    if (auto* Graphic = dynamic_cast<const TGraphicControl*>(&Control)) return TLayerAccess::FocusHolder(*Graphic);
    return nullptr;
}

TFormWindow* FormWindowOf(const TControl& Control) {
    TForm* Form = Control.ParentForm();
    return Form ? TLayerAccess::WindowIfAny(*Form) : nullptr;
}

TRect RectOnForm(const TControl& Control) {
    int Left = Control.Left(), Top = Control.Top();
    // Adds up the offsets of the containers in between and stops at the form, whose own Left and
    // Top are not part of its surface. A control at 10, 5 in a container at 20, 30 on the form
    // starts at 30, 35. Without a parent the result is just the control's own bounds.
    for (const TWinControl* Parent = Control.Parent(); Parent && !dynamic_cast<const TForm*>(Parent);
         Parent = Parent->Parent()) {
        Left += Parent->Left();
        Top += Parent->Top();
    }
    return Rect(Left, Top, Left + Control.Width(), Top + Control.Height());
}

const TClassInfo& TGraphicControl::StaticClassInfo() {
    static const TClassInfo Info =
        TClassBuilder<TGraphicControl>("TGraphicControl", &TControl::StaticClassInfo(), true).Build();
    return Info;
}

}  // namespace platform

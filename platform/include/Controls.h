#pragma once
// Controls: the common base, windowed controls (native controls of the system inside the layer)
// and windowless controls (drawn by the layer onto their form's surface).
#include <memory>
#include <vector>
#include "Classes.h"
#include "Graphics.h"

namespace platform {

class TWinControl;
class TForm;

// What a screen reader is told a windowless control is; arNone leaves it out (a picture that
// only decorates). Windowed controls are their native controls' business.
enum TAccessibleRole { arNone, arStaticText, arPushButton };

// Keys a control holding the keyboard focus is given in KeyDown. <windows.h> defines both as
// macros of the same values: set aside here, so that every unit declares the same constants.
#pragma push_macro("VK_RETURN")
#pragma push_macro("VK_SPACE")
#undef VK_RETURN
#undef VK_SPACE
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SPACE = 0x20;
#pragma pop_macro("VK_SPACE")
#pragma pop_macro("VK_RETURN")

// A colour as a description writes it: a number (0x00BBGGRR) or an identifier (clWhite).
TColor ColorValue(const TPropertyValue& Value, TDescriptionReader& Reader);

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    void SetParentComponent(TComponent* Value) override;
    // The form this control sits on, or nullptr.
    TForm* ParentForm() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    // The control's own caption; the base stores it (a control placed on a parent without a
    // caption shows no text unless it says otherwise).
    const String& Caption() const { return FCaption; }
    virtual void SetCaption(const String& Value);
    TColor Color() const { return FColor; }
    virtual void SetColor(TColor Value);
    TFont& Font() { return FFont; }
    // After the font was changed in place (Font().SetHeight(...)).
    virtual void FontChanged();
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value) { FParentShowHint = Value; }
    const String& Hint() const { return FHint; }
    void SetHint(const String& Value) { FHint = Value; }

    // The base control's own events.
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
    void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
    void SetOnMouseMove(TMouseMoveEvent Value) { FOnMouseMove = std::move(Value); }

    // Redraws the control as soon as events allow: a windowless one's area from the form's
    // controls, a windowed one its native control, a form all of itself.
    virtual void Invalidate();

    // Called by the layer's mouse routing; X, Y relative to the control's top-left.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void Click();
    // The pointer has left the control (also sent while the control holds the capture).
    virtual void CMMouseLeave() {}
    // A key pressed while the control holds the keyboard focus (held keys do not repeat it).
    virtual void KeyDown(int Key, TShiftState Shift) { (void)Key, (void)Shift; }

    // For screen readers: what a windowless control is and what it is called. Its press
    // action, where it has one, is Click.
    virtual TAccessibleRole AccessibleRole() const { return arNone; }
    virtual String AccessibleName() const { return Caption(); }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    virtual void BoundsChanged() {}

private:
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    String FCaption;
    TColor FColor = clBtnFace;
    TFont FFont;
    bool FShowHint = false;
    bool FParentShowHint = true;
    String FHint;
    TNotifyEvent FOnClick;
    TMouseEvent FOnMouseDown;
    TMouseEvent FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
};

class TNativeControl;
struct TLayerAccess;

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // Children in the order they were given this parent.
    const std::vector<TControl*>& Controls() const { return FControls; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value);
    void SetFocus();
    bool Focused() const;

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    void SetEnabled(bool Value) override;
    void FontChanged() override;
    void Invalidate() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    friend class TControl;   // a control joining or leaving its parent
    friend struct TLayerAccess;
    void InsertControl(TControl* Control);
    void RemoveControl(TControl* Control);
    // Windowed controls are given their native control in their constructor.
    void SetNative(std::unique_ptr<TNativeControl> Native);
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    std::unique_ptr<TNativeControl> FNative;
};

// A windowless control: painted by the layer into its form's back buffer, in creation order,
// clipped to itself. Its Canvas, used outside a repaint, draws onto the form's surface at once
// and that drawing reaches the screen before the next event is handled.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas();
    // Called by the layer with the canvas clipped to this control.
    virtual void Paint() {}

    // With TabStop the control takes the keyboard focus from the keyboard, after its parent's
    // windowed controls in the tab order. A mouse click leaves the focus where it was, and a
    // window being shown does not start with it here. It is repainted as the focus comes and
    // goes.
    bool TabStop() const { return FFocusHolder != nullptr; }
    void SetTabStop(bool Value);
    bool Focused() const;

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    friend struct TLayerAccess;
    TCanvas FCanvas;
    // Holds the keyboard focus for it, with TabStop.
    std::unique_ptr<TNativeControl> FFocusHolder;
};

}  // namespace platform

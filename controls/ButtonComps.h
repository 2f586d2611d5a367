#pragma once
// The flat push button: a windowless control that draws its own raised and pressed looks.
#include "Controls.h"

namespace platform {

class TAOLButton : public TGraphicControl {
public:
    explicit TAOLButton(TComponent* AOwner);

    void SetParent(TWinControl* AParent) override;
    void Paint() override;

    // These hide the base control's namesakes: the button keeps its own caption, colour,
    // enabled flag and handlers, and the base's stay untouched (the layer never greys or
    // blocks the button). Where the base's writer is virtual it is overridden, so a write
    // through a TControl reaches the button's own value too.
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) override;
    TColor RaiseColor() const { return FRaiseColor; }
    void SetRaiseColor(TColor Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) override;

    const TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
    const TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
    // Stored for descriptions; the button never raises it.
    const TNotifyEvent& OnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseLeave(TNotifyEvent Value) { FOnMouseLeave = std::move(Value); }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseLeave() override;
    void Click() override;
    // Space or Return while the keyboard focus is on it: a click.
    void KeyDown(int Key, TShiftState Shift) override;
    TAccessibleRole AccessibleRole() const override { return arPushButton; }
    String AccessibleName() const override { return FCaption; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    void DrawPressed(int TextW, int TextH);
    // The dotted rectangle inside the border, while the keyboard focus is on the button.
    void DrawFocusMark();

    String FCaption;
    TColor FColor = 0;
    TColor FRaiseColor = 0;
    TMouseEvent FOnMouseDown;
    TMouseEvent FOnMouseUp;
    TNotifyEvent FOnMouseLeave;
    bool FEnabled = false;
    TNotifyEvent FOnClick;
};

}  // namespace platform

#pragma once
// Labels and single-line edits.
#include "Controls.h"

namespace platform {

// A windowless label; transparent ones draw only their text; AutoSize fits it to its text.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    void SetCaption(const String& Value) override;
    void FontChanged() override;
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // The control the label stands for: a screen reader names it after the label. Cleared
    // when that control is destroyed.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);
    void Paint() override;
    TAccessibleRole AccessibleRole() const override { return arStaticText; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void AdjustSize();
    bool FTransparent = false;
    bool FAutoSize = true;
    TWinControl* FFocusControl = nullptr;
};

// A native single-line edit: a paste keeps what comes before its first line break, and no
// control character gets in.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    String Text() const;
    void SetText(const String& Value);
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    // The native edit's text changed.
    void Change();
    TNotifyEvent FOnChange;
};

}  // namespace platform

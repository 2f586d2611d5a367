#pragma once
// The up-down spinner attached to an edit.
#include "Controls.h"

namespace platform {

class TEdit;

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    ~TUpDown() override;
    // Sits against the edit's right edge and writes its position into it as decimal text. A
    // screen reader reads the two as one spin button.
    TEdit* Associate() const { return FAssociate; }
    void SetAssociate(TEdit* Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const;
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool Value);
    // Steps increments up (positive) or down (negative) from the number the edit shows: one
    // for an arrow, ten for a page; stops at Min and Max unless Wrap.
    void Step(int Steps);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // The edit being destroyed leaves it with none.
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Attach();
    TEdit* FAssociate = nullptr;
    int FMin = 0, FMax = 100, FPosition = 0, FIncrement = 1;
    bool FWrap = false;
    bool FArrowKeys = true;
};

}  // namespace platform

#pragma once
// The common controls' up-down, bound to its field, in the place the form gives it.
#include <functional>
#include "Win32Control.h"

namespace platform {

class TWin32Edit;

class TWin32UpDown : public TWin32Control {
public:
    // With ArrowKeys, Up and Down in the field step it too.
    explicit TWin32UpDown(bool ArrowKeys = true);

    void SetRange(int Min, int Max);
    void SetPosition(int Position);
    int Position() const;
    // The field it steps; its text follows the position. nullptr unbinds it.
    void SetBuddy(TWin32Edit* Edit);
    bool HasBuddy() const { return FBuddy != nullptr; }
    // With a handler, a click or an arrow key asks it to step (by +1 or -1 per step) and the
    // control changes nothing itself: the layer keeps the position and writes the field.
    void SetOnStep(std::function<void(int Steps)> Handler) { FOnStep = std::move(Handler); }

    bool Notify(const NMHDR& Header, LRESULT& Result) override;

private:
    TWin32Edit* FBuddy = nullptr;
    std::function<void(int)> FOnStep;
};

}  // namespace platform

#pragma once
// Layer-internal: the spinner's widget, two arrow buttons that step it, and the Up, Down, Page Up
// and Page Down keys of its associated edit.
#include "NativeWidget.h"

namespace platform {

class TEdit;
class TUpDown;

struct TUpDownNative : TNativeWidget {
    explicit TUpDownNative(TUpDown* Owner);
    // Lets go of the edit's keys.
    ~TUpDownNative() override;
    // The edit whose keys step the spinner, nullptr for none.
    void SetBuddy(const TEdit* Edit);
    // An edit is associated and its widget still exists.
    bool HasBuddy() const;
};

}  // namespace platform

#pragma once
// The back end: the native controls behind windowed controls, and the holder of the keyboard
// focus for a windowless one (see EventLoop.h for how interfaces are reached).
#include <functional>
#include <memory>
#include "Controls.h"

namespace platform {

class TBitBtn;
class TEdit;
class TUpDown;

// A native control a TControl owns. The toolkit may destroy it first (with its parent); every
// call then does nothing.
class TNativeControl {
public:
    virtual ~TNativeControl() = default;

    // Into the native window where Control's parent holds its children (the client area of a
    // form, the parent's own native control otherwise), at Control's bounds, shown when Control
    // is visible. Without a parent it stays hidden and parentless, never a window of its own.
    virtual void Place(const TControl& Control) = 0;
    // Placed in a parent: only then is it shown and part of the tab order.
    virtual bool Placed() const = 0;
    virtual void SetBounds(int Left, int Top, int Width, int Height) = 0;
    virtual void SetVisible(bool Visible) = 0;
    virtual void SetEnabled(bool Enabled) = 0;
    // The font, and its colour for the control's text; every other colour the control is drawn
    // with is the layer's own scheme, whatever the desktop's theme.
    virtual void SetFont(const TFont& Font) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    // Repaints it as soon as events allow.
    virtual void Update() = 0;
    // Tab moves the keyboard focus from Previous to this one.
    virtual void FollowInTabOrder(TNativeControl& Previous) = 0;
};

// A push button; Clicked runs when a person presses it.
class TNativeButton : public TNativeControl {
public:
    virtual void SetCaption(const String& Caption) = 0;
};
std::unique_ptr<TNativeButton> NewNativeButton(TBitBtn& Owner, std::function<void()> Clicked);

// A single-line edit: however text arrives (typed, pasted, dropped, set), it keeps of the
// inserted text what comes before its first line break, and no control character. Changed runs
// whenever its text changes.
class TNativeEdit : public TNativeControl {
public:
    virtual String Text() const = 0;
    virtual void SetText(const String& Text) = 0;
};
std::unique_ptr<TNativeEdit> NewNativeEdit(TEdit& Owner, std::function<void()> Changed);

// Two arrow buttons that step a spinner (Step(+1), Step(-1), repeating while held), and, while
// Owner.ArrowKeys(), the Up, Down (one step), Page Up and Page Down (ten) keys of its buddy.
class TNativeUpDown : public TNativeControl {
public:
    // The edit whose keys step the spinner; nullptr for none.
    virtual void SetBuddy(TNativeEdit* Edit) = 0;
    // A buddy is set and still exists.
    virtual bool HasBuddy() const = 0;
};
std::unique_ptr<TNativeUpDown> NewNativeUpDown(TUpDown& Owner, std::function<void(int Steps)> Step);

// Holds the keyboard focus for a windowless control with TabStop: sits over it, draws nothing,
// lets the mouse through; Space and Return go to Owner's KeyDown (a held key once), and Owner is
// repainted as the focus comes and goes. A window being shown does not start with the focus here.
std::unique_ptr<TNativeControl> NewFocusHolder(TGraphicControl& Owner);

}  // namespace platform

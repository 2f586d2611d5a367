#pragma once
// Layer-internal: what a form's window tells an X11 window manager it may do with it.
#include "Forms.h"

class QWidget;

namespace platform {

// Sets the Motif hints of Frame's native window (creating it if need be) for a window of fixed
// size whose frame offers the system menu and close button, plus minimise and maximise only
// when Icons ask for them. Qt's own hints always allow resizing, which window managers read as
// leave to maximise and to draw a resize border. Does nothing off X11.
void DescribeFrameToWindowManager(QWidget* Frame, TBorderIcons Icons);

}  // namespace platform

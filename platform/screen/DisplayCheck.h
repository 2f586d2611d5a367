#pragma once
// Layer-internal: the display the program starts on, checked before Qt opens it (Qt would
// abort), and the platform Qt's windows then use.
#include "SysUtils.h"

namespace platform {

// Ends the program with a plain message when no display can be used. In a Wayland session
// (a compositor answers at WAYLAND_DISPLAY) the windows go through Xwayland where an X display
// can be used, natively otherwise, unless the user chose Qt's platform (QT_QPA_PLATFORM or
// -platform): through Xwayland they get the compositor's own frame with a close button only
// and the full title, where natively Qt draws a frame of its own with minimise and maximise.
void RequireUsableDisplay(int argc, char** argv, const String& ProgramName);

}  // namespace platform

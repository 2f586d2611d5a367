// Compiles where the program's units and the flat button do, with X11's own headers first: their
// Screen, Window and String, and macros such as Bool, meet nothing of the class layer, whose
// names the program's code reaches from inside the layer's namespace.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include "ButtonComps.h"
#include "Forms.h"
#include "WinApi.h"

namespace platform {

int PrimaryDisplayWidth() { return Screen->Width(); }
String WindowCaption(const TForm& Window) { return Window.Caption(); }
String ButtonCaption(const TAOLButton& Button) { return Button.Caption(); }

}  // namespace platform

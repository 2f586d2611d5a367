#pragma once
// What a form's client surface holds and shows: the back buffer its windowless controls are
// drawn into, and what the window system was last given. One implementation per back end
// (support/qt, support/win32), so that the tests using it run on each.
#include "Forms.h"
#include "PixelStore.h"

namespace surface {

// The back buffer as it is now, nothing rendered first.
platform::TPixelStore& Buffer(platform::TForm& Form);
// The colour the window system shows at X, Y of the client area.
platform::TColor OnScreen(platform::TForm& Form, int X, int Y);
// The window system asks for the whole client area again (an expose), and gets it.
void Expose(platform::TForm& Form);

}  // namespace surface

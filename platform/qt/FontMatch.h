#pragma once
// Layer-internal: the Qt font that draws a TFont.
#include <QFont>
#include "Graphics.h"

namespace platform {

// "MS Sans Serif" and "Arial" become Liberation Sans (Arial's metrics); the em is Height()
// pixels; no antialiasing, so text pixels are exactly the font colour or untouched.
QFont FontFor(const TFont& Font);

}  // namespace platform

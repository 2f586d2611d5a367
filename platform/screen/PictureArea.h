#pragma once
// Layer-internal: the part of a route's picture a shot reads, for every route that holds its
// picture whole (a capture buffer, a stream's frame, a portal's file).
#include "Graphics.h"
#include "PixelStore.h"

namespace platform {

// Area of Picture (Area in Picture's own coordinates), sharing its rows. Throws
// ECaptureFailure when Area is empty or not all within the picture.
TPixelBuffer AreaOf(const TPixelBuffer& Picture, const TRect& Area);

}  // namespace platform

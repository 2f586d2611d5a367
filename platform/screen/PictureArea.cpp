/*
 * Cuts an area out of a picture by pointer arithmetic alone: the result keeps the picture's
 * BytesPerLine, so its rows step through the original memory and it must not outlive that.
 */
#include "PictureArea.h"

#include <cstddef>
#include "CaptureFailure.h"

namespace platform {

TPixelBuffer AreaOf(const TPixelBuffer& Picture, const TRect& Area) {
    const bool Inside = Area.Left >= 0 && Area.Top >= 0 && Area.Right <= Picture.Width && Area.Bottom <= Picture.Height;
    if (Area.Width() <= 0 || Area.Height() <= 0 || !Inside || !Picture.Bits) {
        throw ECaptureFailure("the area asked for is not within the picture");
    }
    // Widened before multiplying, so that a large picture's offset does not overflow int.
    uint8_t* First = Picture.Bits + ptrdiff_t(Area.Top) * Picture.BytesPerLine + ptrdiff_t(Area.Left) * Picture.BytesPerPixel;
    return {First, Picture.BytesPerLine, Area.Width(), Area.Height(), Picture.BytesPerPixel};
}

}  // namespace platform

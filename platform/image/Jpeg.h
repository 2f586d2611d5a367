#pragma once
// Layer-internal: JPEG decoding through libjpeg.
#include <span>
#include "PixelStore.h"

namespace platform {

// Baseline or progressive, three colour components, into a pf24bit store. A corrupt, truncated
// or unsupported stream throws EInvalidGraphic; libjpeg's own messages never reach stderr.
TPixelStore DecodeJpeg(std::span<const unsigned char> Data);

}  // namespace platform

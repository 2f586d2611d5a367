#pragma once
// Layer-internal: JPEG decoding through libjpeg.
#include <QImage>
#include <span>

namespace platform {

// Baseline or progressive, three colour components, into a BGR888 image. A corrupt, truncated
// or unsupported stream throws EInvalidGraphic; libjpeg's own messages never reach stderr.
QImage DecodeJpeg(std::span<const unsigned char> Data);

}  // namespace platform

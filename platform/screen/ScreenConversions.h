#pragma once
// Layer-internal: the screen source's areas and pixel layouts as Qt takes them, for the routes
// built on Qt and for the glue that hands their pixels to QImage.
#include <QImage>
#include <QRect>
#include <optional>
#include "ScreenSource.h"

namespace platform {

QRect QRectOf(const TRect& Area);
TRect TRectOf(const QRect& Area);

// The QImage format of pixels in Layout; Format_Invalid for none.
QImage::Format ImageFormatOf(const std::optional<TPixelLayout>& Layout);

}  // namespace platform

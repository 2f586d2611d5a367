/*
 * Translates areas and pixel layouts between the screen source's types and Qt's, by value and
 * without state.
 */
#include "ScreenConversions.h"

namespace platform {

QRect QRectOf(const TRect& Area) { return QRect(Area.Left, Area.Top, Area.Width(), Area.Height()); }

TRect TRectOf(const QRect& Area) {
    // Right and Bottom lie one past the last pixel, where QRect::right() names the last one: x 10
    // and width 5 give 15, not 14.
    return Rect(Area.x(), Area.y(), Area.x() + Area.width(), Area.y() + Area.height());
}

QImage::Format ImageFormatOf(const std::optional<TPixelLayout>& Layout) {
    if (!Layout) return QImage::Format_Invalid;
    switch (Layout->Format) {
        case pf8bit: return QImage::Format_Indexed8;
        case pf15bit: return QImage::Format_RGB555;
        case pf16bit: return QImage::Format_RGB16;
        case pf24bit: return QImage::Format_BGR888;
        case pf32bit: return Layout->TenBitChannels ? QImage::Format_RGB30 : QImage::Format_RGB32;
    }
    return QImage::Format_Invalid;
}

}  // namespace platform

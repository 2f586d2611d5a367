#pragma once
// Layer-internal: the layer's text and colours as Qt takes them.
#include <QColor>
#include <QImage>
#include <QList>
#include <Qt>
#include <QString>
#include <vector>
#include "Classes.h"
#include "Graphics.h"
#include "PixelStore.h"

namespace platform {

// UTF-8 both ways, every byte kept.
QString ToQString(const String& Text);
String FromQString(const QString& Text);

// System colours resolved; opaque.
QRgb QRgbOf(TColor Color);
QColor QColorOf(TColor Color);
// 0x00BBGGRR of a Qt pixel, its alpha dropped.
TColor ColorOfQRgb(QRgb Rgb);
// A palette as the colour table of an 8-bit image.
QList<QRgb> ColorTableOf(const std::vector<TColor>& Palette);
// A store's pixels as an image, not copied: valid while the store keeps its size, and drawing
// on it draws on the store. pf8bit carries the store's palette as its colour table.
QImage ImageOver(TPixelStore& Store);
const QImage ImageOver(const TPixelStore& Store);
QImage::Format ImageFormatFor(TPixelFormat Format);

// The Shift, Alt and Ctrl keys held, as the layer's events carry them.
TShiftState ShiftOfKeys(Qt::KeyboardModifiers Keys);

}  // namespace platform

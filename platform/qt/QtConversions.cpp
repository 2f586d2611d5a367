/*
 * Translates text, colours, pixel formats and modifier keys between the layer's types and Qt's.
 * Colours going to Qt pass through QRgbOf, on which QColorOf and ColorTableOf build. Both
 * ImageOver functions join the format mapping with that table to present a pixel store as a
 * QImage.
 */
#include "QtConversions.h"

namespace platform {

QString ToQString(const String& Text) { return QString::fromUtf8(Text.data(), qsizetype(Text.size())); }

String FromQString(const QString& Text) {
    const QByteArray Utf8 = Text.toUtf8();
    return String(Utf8.constData(), size_t(Utf8.size()));
}

QRgb QRgbOf(TColor Color) {
    const TColor Rgb = ColorToRGB(Color);
    // The byte order turns round: TColor 0x000000FF, pure red, becomes QRgb 0xFFFF0000.
    return qRgb(GetRValue(Rgb), GetGValue(Rgb), GetBValue(Rgb));
}

QColor QColorOf(TColor Color) { return QColor(QRgbOf(Color)); }

TColor ColorOfQRgb(QRgb Rgb) { return RGB(qRed(Rgb), qGreen(Rgb), qBlue(Rgb)); }

QList<QRgb> ColorTableOf(const std::vector<TColor>& Palette) {
    QList<QRgb> Table;
    Table.reserve(qsizetype(Palette.size()));
    for (const TColor C : Palette) Table.push_back(QRgbOf(C));
    return Table;
}

QImage::Format ImageFormatFor(TPixelFormat Format) {
    switch (Format) {
        case pf8bit: return QImage::Format_Indexed8;
        case pf15bit: return QImage::Format_RGB555;
        case pf16bit: return QImage::Format_RGB16;
        case pf24bit: return QImage::Format_BGR888;
        case pf32bit: return QImage::Format_RGB32;
    }
    // A format outside the switch is read as 24-bit.
    return QImage::Format_BGR888;
}

QImage ImageOver(TPixelStore& Store) {
    if (Store.Empty()) return QImage();
    // The row length is passed because QImage would otherwise assume rows padded to 32 bits.
    QImage Image(Store.Bits(), Store.Width(), Store.Height(), Store.BytesPerLine(), ImageFormatFor(Store.Format()));
    if (Store.Format() == pf8bit) Image.setColorTable(ColorTableOf(Store.Palette()));
    return Image;
}

const QImage ImageOver(const TPixelStore& Store) {
    if (Store.Empty()) return QImage();
    // Rows bottom-up (a file image): read upside down and turned, a copy of its own.
    const bool BottomUp = !Store.Bits();
    // Bottom-up rows put the last one at the lowest address: with three rows memory holds 2, 1, 0,
    // and mirroring gives 0, 1, 2.
    const uchar* Bits = BottomUp ? Store.ScanLine(Store.Height() - 1) : Store.Bits();
    QImage Image(Bits, Store.Width(), Store.Height(), Store.BytesPerLine(), ImageFormatFor(Store.Format()));
    if (BottomUp) Image = Image.mirrored();
    if (Store.Format() == pf8bit) Image.setColorTable(ColorTableOf(Store.Palette()));
    return Image;
}

TShiftState ShiftOfKeys(Qt::KeyboardModifiers Keys) {
    TShiftState Shift = 0;
    if (Keys & Qt::ShiftModifier) Shift |= ssShift;
    if (Keys & Qt::AltModifier) Shift |= ssAlt;
    if (Keys & Qt::ControlModifier) Shift |= ssCtrl;
    return Shift;
}

}  // namespace platform

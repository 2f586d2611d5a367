#include <QPainter>
#include <algorithm>

#include "Graphics.h"
#include "BitmapImpl.h"
#include "BmpFile.h"
#include "CanvasTarget.h"
#include "FileSave.h"
#include "QtConversions.h"
#include "Stretch.h"

namespace platform {

namespace {
// A bitmap's canvas draws straight on its image; a bitmap of no size has nothing to draw on.
struct TBitmapTarget : TCanvasTarget {
    explicit TBitmapTarget(TBitmap::Impl& Owner) : Bitmap(Owner) {}
    QImage* Image() override { return Bitmap.Image.isNull() ? nullptr : &Bitmap.Image; }
    TBitmap::Impl& Bitmap;
};

// Until a palette is given, pf8bit indexes a 3-3-2 colour cube, so every colour has a near entry.
std::vector<TColor> DefaultPalette() {
    std::vector<TColor> Entries(256);
    for (int I = 0; I < 256; ++I) {
        const int R = ((I >> 5) & 7) * 255 / 7, G = ((I >> 2) & 7) * 255 / 7, B = (I & 3) * 255 / 3;
        Entries[size_t(I)] = RGB(R, G, B);
    }
    return Entries;
}

QImage NewImage(int Width, int Height, const TBitmap::Impl& Bitmap) {
    QImage Image(Width, Height, ImageFormatFor(Bitmap.Format));
    if (Bitmap.Format == pf8bit) Image.setColorTable(ColorTableOf(Bitmap.Palette));
    Image.fill(0);
    return Image;
}
}  // namespace

QImage::Format ImageFormatFor(TPixelFormat Format) {
    switch (Format) {
        case pf8bit: return QImage::Format_Indexed8;
        case pf15bit: return QImage::Format_RGB555;
        case pf16bit: return QImage::Format_RGB16;
        case pf24bit: return QImage::Format_BGR888;
        case pf32bit: return QImage::Format_RGB32;
    }
    return QImage::Format_BGR888;
}

TBitmap::TBitmap() : FImpl(std::make_unique<Impl>()) {
    FImpl->Palette = DefaultPalette();
    FImpl->Canvas.SetTarget(std::make_unique<TBitmapTarget>(*FImpl));
}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return FImpl->Image.width(); }
int TBitmap::Height() const { return FImpl->Image.height(); }

// Keeps the format and the pixels that still fit; new pixels are zero (black, or entry 0).
void TBitmap::SetSize(int AWidth, int AHeight) {
    if (AWidth < 0 || AHeight < 0) throw EInvalidGraphic("Invalid bitmap size");
    if (AWidth == Width() && AHeight == Height()) return;
    if (AWidth == 0 || AHeight == 0) {
        FImpl->Image = QImage();
        return;
    }
    QImage Resized = NewImage(AWidth, AHeight, *FImpl);
    if (!FImpl->Image.isNull()) {
        const TRect Kept = Rect(0, 0, std::min(AWidth, Width()), std::min(AHeight, Height()));
        StretchNearest(FImpl->Image, Kept, Resized, Kept, QRect());
    }
    FImpl->Image = std::move(Resized);
}

TPixelFormat TBitmap::PixelFormat() const { return FImpl->Format; }

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FImpl->Format) return;
    FImpl->Format = Value;
    if (FImpl->Image.isNull()) return;
    FImpl->Image = Value == pf8bit
                       ? FImpl->Image.convertToFormat(QImage::Format_Indexed8, ColorTableOf(FImpl->Palette))
                       : FImpl->Image.convertToFormat(ImageFormatFor(Value));
}

// Short palettes are padded with black, long ones cut at 256 entries.
void TBitmap::SetPalette(const std::vector<TColor>& Entries) {
    std::vector<TColor> Palette(256, clBlack);
    for (size_t I = 0; I < std::min<size_t>(Entries.size(), 256); ++I) Palette[I] = ColorToRGB(Entries[I]);
    FImpl->Palette = std::move(Palette);
    if (FImpl->Format == pf8bit && !FImpl->Image.isNull()) FImpl->Image.setColorTable(ColorTableOf(FImpl->Palette));
}

const std::vector<TColor>& TBitmap::Palette() const { return FImpl->Palette; }

uint8_t* TBitmap::ScanLine(int Row) {
    if (Row < 0 || Row >= Height()) throw EInvalidGraphic("Scan line index out of range");
    return FImpl->Image.scanLine(Row);
}

int TBitmap::BytesPerLine() const { return int(FImpl->Image.bytesPerLine()); }

TCanvas* TBitmap::Canvas() { return &FImpl->Canvas; }

void TBitmap::Draw(TCanvas& Canvas, int X, int Y) {
    if (FImpl->Image.isNull()) return;
    QImage& Image = TargetImage(Canvas);
    TCanvasTarget& Target = *Canvas.Target();
    const QRect Clip = Target.Clip();
    const QPoint At = QPoint(X, Y) + Target.Origin();
    if (Image.format() == QImage::Format_Indexed8) {
        const TRect Whole = Rect(0, 0, Width(), Height());
        StretchNearest(FImpl->Image, Whole, Image, Rect(At.x(), At.y(), At.x() + Width(), At.y() + Height()), Clip);
    } else {
        QPainter Painter(&Image);
        if (!Clip.isNull()) Painter.setClipRect(Clip);
        Painter.setCompositionMode(QPainter::CompositionMode_Source);
        Painter.drawImage(At, FImpl->Image);
    }
    ReportChange(Target, Image, QRect(QPoint(X, Y), FImpl->Image.size()));
}

void TBitmap::SaveToFile(const String& FileName) { WriteFileSafely(FileName, EncodeBmp(*this, FImpl->File)); }

}  // namespace platform

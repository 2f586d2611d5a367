#include <algorithm>

#include "Graphics.h"
#include "BitmapImpl.h"
#include "BmpFile.h"
#include "CanvasTarget.h"
#include "FileSaver.h"
#include "PixelConvert.h"
#include "PixelDrawing.h"
#include "Stretch.h"

namespace platform {

namespace {
// A bitmap's canvas draws straight on its store; a bitmap of no size has nothing to draw on.
struct TBitmapTarget : TCanvasTarget {
    explicit TBitmapTarget(TBitmapImpl& Owner) : Bitmap(Owner) {}
    TPixelStore* Image() override { return Bitmap.Image.Empty() ? nullptr : &Bitmap.Image; }
    TBitmapImpl& Bitmap;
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

// Every byte zero (black, or entry 0).
TPixelStore NewStore(int Width, int Height, TPixelFormat Format, const TBitmapImpl& Bitmap) {
    TPixelStore Store(Width, Height, Format);
    if (Format == pf8bit) Store.SetPalette(Bitmap.Palette);
    return Store;
}
}  // namespace

TBitmap::TBitmap() : FImpl(std::make_unique<Impl>()) {
    FImpl->Palette = DefaultPalette();
    FImpl->Image = NewStore(0, 0, pf24bit, *FImpl);
    SetCanvasTarget(FImpl->Canvas, std::make_unique<TBitmapTarget>(*FImpl));
}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return FImpl->Image.Width(); }
int TBitmap::Height() const { return FImpl->Image.Height(); }

// Keeps the format and the pixels that still fit; new pixels are zero (black, or entry 0).
void TBitmap::SetSize(int AWidth, int AHeight) {
    if (AWidth < 0 || AHeight < 0) throw EInvalidGraphic("Invalid bitmap size");
    if (AWidth == Width() && AHeight == Height()) return;
    const TPixelFormat Format = PixelFormat();
    if (AWidth == 0 || AHeight == 0) {
        FImpl->Image = NewStore(0, 0, Format, *FImpl);
        return;
    }
    TPixelStore Resized = NewStore(AWidth, AHeight, Format, *FImpl);
    const TRect Kept = Rect(0, 0, std::min(AWidth, Width()), std::min(AHeight, Height()));
    StretchNearest(FImpl->Image, Kept, Resized, Kept, TRect{});
    FImpl->Image = std::move(Resized);
}

TPixelFormat TBitmap::PixelFormat() const { return FImpl->Image.Format(); }

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == PixelFormat()) return;
    FImpl->Image = FImpl->Image.Empty() ? NewStore(0, 0, Value, *FImpl) : Converted(FImpl->Image, Value, FImpl->Palette);
}

// Short palettes are padded with black, long ones cut at 256 entries.
void TBitmap::SetPalette(const std::vector<TColor>& Entries) {
    std::vector<TColor> Palette(256, clBlack);
    for (size_t I = 0; I < std::min<size_t>(Entries.size(), 256); ++I) Palette[I] = ColorToRGB(Entries[I]);
    FImpl->Palette = std::move(Palette);
    if (PixelFormat() == pf8bit) FImpl->Image.SetPalette(FImpl->Palette);
}

const std::vector<TColor>& TBitmap::Palette() const { return FImpl->Palette; }

uint8_t* TBitmap::ScanLine(int Row) {
    if (Row < 0 || Row >= Height()) throw EInvalidGraphic("Scan line index out of range");
    return FImpl->Image.ScanLine(Row);
}

int TBitmap::BytesPerLine() const { return FImpl->Image.BytesPerLine(); }

TCanvas* TBitmap::Canvas() { return &FImpl->Canvas; }

void TBitmap::Draw(TCanvas& Canvas, int X, int Y) {
    if (FImpl->Image.Empty()) return;
    TPixelStore& Image = TargetImage(Canvas);
    TCanvasTarget& Target = *CanvasTargetOf(Canvas);
    const TPixelPoint Origin = Target.Origin();
    const TRect Clip = Target.Clip();
    const TRect Place = Rect(X, Y, X + Width(), Y + Height());
    if (Target.PixelsPerInch() != DesignPixelsPerInch) {
        // A picture on a scaled form: the program's own nearest-neighbour rule, never smoothed.
        const TRect Source = FImpl->Image.Bounds();
        if (&Image == &FImpl->Image) {
            const TPixelStore Snapshot = Image;
            StretchNearest(Snapshot, Source, Image, InImage(Target, Place), Clip);
        } else {
            StretchNearest(FImpl->Image, Source, Image, InImage(Target, Place), Clip);
        }
    } else if (&Image == &FImpl->Image) {
        const TPixelStore Snapshot = Image;   // drawn onto itself: read what was there before
        DrawStore(Snapshot, Image, X + Origin.X, Y + Origin.Y, Clip);
    } else {
        DrawStore(FImpl->Image, Image, X + Origin.X, Y + Origin.Y, Clip);
    }
    ReportChange(Target, Image, Place);
}

void TBitmap::SaveToFile(const String& FileName) {
    if (BmpInPlace(PixelFormat())) {
        WriteFileSafely(FileName, EncodeBmpInPlace(FImpl->Image).Bytes);
        return;
    }
    WriteFileSafely(FileName, EncodeBmp(FImpl->Image, FImpl->File));
}

}  // namespace platform

/*
 * Defines the drawing classes, where construction, destruction and the handing over of handles,
 * targets and graphics do real work. Measuring, drawing, pixel access, loading and saving all end
 * in one helper that throws, so callers get an exception and never a made-up result.
 */
#include "Graphics.h"

#include "internal/BitmapImpl.h"
#include "internal/CanvasTarget.h"

namespace {
// Being noreturn, it lets functions with a return type end in this call without a return
// statement.
[[noreturn]] void NotYet() { throw Exception("not implemented yet"); }
}  // namespace

TColor ColorToRGB(TColor Color) { return Color; }
bool IdentToColor(const String&, TColor&) { NotYet(); }
TRect TRect::Normalized() const { NotYet(); }
int TFont::Size() const { NotYet(); }
void TFont::SetSize(int) { NotYet(); }

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;
// Only assigns: releasing a replaced handle stays with the caller. TScreenCanvas, for one, clears
// the handle before it releases the context.
void TCanvas::SetHandle(HDC Value) { FHandle = Value; }
void TCanvas::FillRect(const TRect&) { NotYet(); }
void TCanvas::FrameRect(const TRect&) { NotYet(); }
void TCanvas::TextOut(int, int, const String&) { NotYet(); }
int TCanvas::TextWidth(const String&) { NotYet(); }
int TCanvas::TextHeight(const String&) { NotYet(); }
void TCanvas::CopyRect(const TRect&, TCanvas&, const TRect&) { NotYet(); }
TColor TCanvas::Pixel(int, int) { NotYet(); }
// Takes ownership of the target; passing null leaves the canvas without one.
void TCanvas::SetTarget(std::unique_ptr<TCanvasTarget> Target) { FTarget = std::move(Target); }

QImage::Format ImageFormatFor(TPixelFormat) { NotYet(); }
// The Impl is made with the bitmap, so FImpl is set from the start.
TBitmap::TBitmap() : FImpl(std::make_unique<Impl>()) {}
TBitmap::~TBitmap() = default;
int TBitmap::Width() const { NotYet(); }
int TBitmap::Height() const { NotYet(); }
void TBitmap::SetSize(int, int) { NotYet(); }
TPixelFormat TBitmap::PixelFormat() const { NotYet(); }
void TBitmap::SetPixelFormat(TPixelFormat) { NotYet(); }
void TBitmap::SetPalette(const std::vector<TColor>&) { NotYet(); }
const std::vector<TColor>& TBitmap::Palette() const { NotYet(); }
uint8_t* TBitmap::ScanLine(int) { NotYet(); }
int TBitmap::BytesPerLine() const { NotYet(); }
TCanvas* TBitmap::Canvas() { NotYet(); }
void TBitmap::Draw(TCanvas&, int, int) { NotYet(); }
void TBitmap::SaveToFile(const String&) { NotYet(); }

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;
void TJPEGImage::LoadFromMemory(std::span<const unsigned char>) { NotYet(); }
int TJPEGImage::Width() const { NotYet(); }
int TJPEGImage::Height() const { NotYet(); }
void TJPEGImage::Draw(TCanvas&, int, int) { NotYet(); }
TColor TJPEGImage::Pixel(int, int) const { NotYet(); }

TPicture::TPicture() = default;
TPicture::~TPicture() = default;
// The picture becomes the owner, so the caller's pointer is null afterwards; a null Value empties
// the picture.
void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) { FGraphic = std::move(Value); }
TBitmap* TPicture::Bitmap() { NotYet(); }
void TPicture::LoadFromResource(const String&) { NotYet(); }
void TPicture::SaveToFile(const String&) { NotYet(); }

std::vector<uint8_t> EncodeBmp(TBitmap&) { NotYet(); }

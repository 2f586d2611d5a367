#include "Graphics.h"
#include "Resources.h"

namespace platform {

namespace {
// A 24-bit bitmap showing a graphic at its own size.
std::unique_ptr<TBitmap> BitmapOf(TGraphic& Graphic) {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Graphic.Width(), Graphic.Height());
    if (!Bitmap->Empty()) Graphic.Draw(*Bitmap->Canvas(), 0, 0);
    return Bitmap;
}
}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) { FGraphic = std::move(Value); }

// A picture holding something else (a JPEG) becomes a bitmap of the same pixels.
TBitmap* TPicture::Bitmap() {
    if (auto* Held = dynamic_cast<TBitmap*>(FGraphic.get())) return Held;
    FGraphic = FGraphic ? BitmapOf(*FGraphic) : std::make_unique<TBitmap>();
    return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::LoadFromResource(const String& Name) {
    auto Jpeg = std::make_unique<TJPEGImage>();
    Jpeg->LoadFromMemory(FindResource(Name));
    FGraphic = std::move(Jpeg);
}

// Always BMP: a JPEG picture is written as its decoded 24-bit pixels and stays a JPEG picture.
// An empty picture writes nothing.
void TPicture::SaveToFile(const String& FileName) {
    if (!FGraphic) return;
    if (auto* Held = dynamic_cast<TBitmap*>(FGraphic.get())) {
        Held->SaveToFile(FileName);
    } else {
        BitmapOf(*FGraphic)->SaveToFile(FileName);
    }
}

}  // namespace platform

#include "Application.h"
#include "Graphics.h"
#include "Resources.h"
#include "BitmapImpl.h"
#include "BmpFile.h"
#include "FileWriter.h"
#include "MainThread.h"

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

// From the writer's thread to the error box, through the event loop of the window's thread; the
// queue keeps the failures in the order of the saves.
void ReportToErrorBox(const EInOutError& Failure) {
    PostToMainThread(
        [Message = String(Failure.what()), FileName = Failure.FileName()] { Application->ShowException(Message, FileName); });
}
}  // namespace

struct TPicture::Saves {
    TFileWriter Writer{ReportToErrorBox};
};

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
// The file's bytes are made here, from the pixels as they are now; only the writing waits.
// An empty picture writes nothing.
void TPicture::SaveToFile(const String& FileName) {
    if (!FGraphic) return;
    if (!FSaves) FSaves = std::make_unique<Saves>();
    FSaves->Writer.Save(FileName, [this](TPageBuffer& Into) -> TFileWriter::TEncoded {
        auto* Held = dynamic_cast<TBitmap*>(FGraphic.get());
        if (!Held) return {EncodeBmp(StoreOf(*BitmapOf(*FGraphic)), Into), nullptr};
        // The bitmap's pixels are its file: the next shot writes into a copy while this one is held.
        TPixelStore& Pixels = StoreOf(*Held);
        if (!BmpInPlace(Pixels.Format())) return {EncodeBmp(Pixels, Into), nullptr};
        TPixelStore::THeldImage File = EncodeBmpInPlace(Pixels);
        return {File.Bytes, std::move(File.Hold)};
    });
}

bool TPicture::SavesBacklogged() const { return FSaves && FSaves->Writer.Full(); }

void TPicture::WaitForSaves() {
    if (FSaves) FSaves->Writer.WaitUntilWritten();
}

}  // namespace platform

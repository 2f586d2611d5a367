#include <QCoreApplication>

#include "Application.h"
#include "Graphics.h"
#include "Resources.h"
#include "BmpFile.h"
#include "FileWriter.h"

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
    QCoreApplication* Loop = QCoreApplication::instance();
    if (!Loop) return;
    QMetaObject::invokeMethod(
        Loop, [Message = String(Failure.what()), FileName = Failure.FileName()] { Application->ShowException(Message, FileName); },
        Qt::QueuedConnection);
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
// The file's bytes are made here, from the pixels as they are now; only the writing waits.
// An empty picture writes nothing.
void TPicture::SaveToFile(const String& FileName) {
    if (!FGraphic) return;
    if (!FWriter) FWriter = std::make_unique<TFileWriter>(ReportToErrorBox);
    FWriter->Save(FileName, [this](TPageBuffer& Into) {
        if (auto* Held = dynamic_cast<TBitmap*>(FGraphic.get())) return EncodeBmp(*Held, Into);
        return EncodeBmp(*BitmapOf(*FGraphic), Into);
    });
}

bool TPicture::SavesBacklogged() const { return FWriter && FWriter->Full(); }

void TPicture::WaitForSaves() {
    if (FWriter) FWriter->WaitUntilWritten();
}

}  // namespace platform

/*
 * An image control that passes a resource name to its picture and records two layout flags,
 * without moving or repainting anything when they change.
 */
#include "ExtCtrls.h"

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {}
TImage::~TImage() = default;
void TImage::SetPictureResource(const String& Name) { FPicture.LoadFromResource(Name); }
TCanvas* TImage::Canvas() { throw Exception("not implemented yet"); }
void TImage::SetAutoSize(bool Value) { FAutoSize = Value; }
void TImage::SetCenter(bool Value) { FCenter = Value; }
void TImage::Paint() {}
void TImage::PictureChanged() {}
const TClassInfo& TImage::StaticClassInfo() {
    // Fetching the parent's class info here makes sure it is built first.
    static const TClassInfo Info = TClassBuilder<TImage>("TImage", &TGraphicControl::StaticClassInfo()).Build();
    return Info;
}

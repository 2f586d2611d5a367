/*
 * Shows one picture, loaded from a named resource or drawn by the program through the control's
 * canvas. Replacing the picture leads to PictureChanged, which fits the control to it when
 * FAutoSize is set and then asks for a repaint, where Paint draws the graphic held at that time.
 * The class information lets a description set the picture and both flags.
 */
#include "ExtCtrls.h"

#include "Forms.h"

namespace platform {

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

TImage::~TImage() = default;

void TImage::SetPictureResource(const String& Name) {
    FPicture.LoadFromResource(Name);
    PictureChanged();
}

// An empty picture becomes a screen-compatible bitmap of the control's size, so a first
// drawing sets up the picture it then keeps.
TCanvas* TImage::Canvas() {
    if (!FPicture.Graphic() || FPicture.Graphic()->Empty()) {
        auto Bitmap = std::make_unique<TBitmap>();
        Bitmap->SetPixelFormat(Screen->PixelFormat());
        // Pixels of an 8-bit bitmap are palette indices, so it takes the screen's palette to mean
        // the same colours.
        if (Bitmap->PixelFormat() == pf8bit) Bitmap->SetPalette(Screen->Palette());
        Bitmap->SetSize(Width(), Height());
        FPicture.SetGraphic(std::move(Bitmap));
        PictureChanged();
    }
    // A picture of another kind that is not empty is refused rather than replaced, so its content
    // is not lost.
    if (!dynamic_cast<TBitmap*>(FPicture.Graphic()))
        throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return FPicture.Bitmap()->Canvas();
}

void TImage::SetAutoSize(bool Value) {
    FAutoSize = Value;
    PictureChanged();
}

void TImage::SetCenter(bool Value) {
    FCenter = Value;
    Invalidate();
}

// At its own size, from the top-left corner or centred; never stretched.
void TImage::Paint() {
    TGraphic* Graphic = FPicture.Graphic();
    if (!Graphic || Graphic->Empty()) return;
    // A picture larger than the control gives a negative offset: 140 pixels in a width of 100
    // start at -20.
    const int X = FCenter ? (Width() - Graphic->Width()) / 2 : 0;
    const int Y = FCenter ? (Height() - Graphic->Height()) / 2 : 0;
    // Qualified because TImage::Canvas draws into the picture, not onto the form.
    Graphic->Draw(*TGraphicControl::Canvas(), X, Y);
}

void TImage::PictureChanged() {
    if (FAutoSize && FPicture.Graphic() && !FPicture.Graphic()->Empty())
        SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
    Invalidate();
}

const TClassInfo& TImage::StaticClassInfo() {
    static const TClassInfo Info =
        TClassBuilder<TImage>("TImage", &TGraphicControl::StaticClassInfo())
            .Property("Picture",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          if (V.Kind != TPropertyValue::Resource) R.Fail(V, "Picture must name a resource");
                          static_cast<TImage*>(I)->SetPictureResource(V.Str);
                      })
            .Boolean("AutoSize", &TImage::SetAutoSize)
            .Boolean("Center", &TImage::SetCenter)
            .Build();
    return Info;
}

static TClassRegistrar RegisterImage(TImage::StaticClassInfo());

}  // namespace platform

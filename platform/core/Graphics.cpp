#include "Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "Classes.h"
#include "CanvasTarget.h"
#include "PixelConvert.h"
#include "PixelDrawing.h"
#include "Stretch.h"
#include "TextRenderer.h"

namespace platform {

namespace {
// System colours by their index (the low byte of the cl* value): a classic light scheme.
constexpr std::array<TColor, 31> SystemColors = {
    RGB(212, 208, 200),  // 0 scroll bar
    RGB(58, 110, 165),   // 1 desktop background
    RGB(10, 36, 106),    // 2 active caption: navy
    RGB(128, 128, 128),  // 3 inactive caption
    RGB(212, 208, 200),  // 4 menu
    RGB(255, 255, 255),  // 5 window
    RGB(0, 0, 0),        // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 window text
    RGB(255, 255, 255),  // 9 caption text
    RGB(212, 208, 200),  // 10 active border
    RGB(212, 208, 200),  // 11 inactive border
    RGB(128, 128, 128),  // 12 application workspace
    RGB(10, 36, 106),    // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(240, 240, 240),  // 15 button face
    RGB(128, 128, 128),  // 16 button shadow
    RGB(128, 128, 128),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(212, 208, 200),  // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(64, 64, 64),     // 21 3D dark shadow
    RGB(212, 208, 200),  // 22 3D light
    RGB(0, 0, 0),        // 23 info text
    RGB(255, 255, 225),  // 24 info background
    RGB(181, 181, 181),  // 25 (unused slot)
    RGB(0, 0, 128),      // 26 hot light
    RGB(185, 209, 234),  // 27 gradient of the active caption: light blue
    RGB(215, 228, 242),  // 28 gradient of the inactive caption
    RGB(49, 106, 197),   // 29 menu highlight
    RGB(212, 208, 200),  // 30 menu bar
};

constexpr TColor SystemColor(int Index) { return TColor(0x80000000u | unsigned(Index)); }

constexpr TIdentMapEntry ColorNames[] = {
    {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"}, {0x008080, "clOlive"},
    {0x800000, "clNavy"}, {0x800080, "clPurple"}, {0x808000, "clTeal"}, {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"}, {0x00FF00, "clLime"}, {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"}, {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"}, {0xFFFFFF, "clWhite"},
    {0xC0C0C0, "clLtGray"}, {0x808080, "clDkGray"}, {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {SystemColor(0), "clScrollBar"}, {SystemColor(1), "clBackground"},
    {SystemColor(2), "clActiveCaption"}, {SystemColor(3), "clInactiveCaption"},
    {SystemColor(4), "clMenu"}, {SystemColor(5), "clWindow"}, {SystemColor(6), "clWindowFrame"},
    {SystemColor(7), "clMenuText"}, {SystemColor(8), "clWindowText"},
    {SystemColor(9), "clCaptionText"}, {SystemColor(10), "clActiveBorder"},
    {SystemColor(11), "clInactiveBorder"}, {SystemColor(12), "clAppWorkSpace"},
    {SystemColor(13), "clHighlight"}, {SystemColor(14), "clHighlightText"},
    {SystemColor(15), "clBtnFace"}, {SystemColor(16), "clBtnShadow"}, {SystemColor(17), "clGrayText"},
    {SystemColor(18), "clBtnText"}, {SystemColor(19), "clInactiveCaptionText"},
    {SystemColor(20), "clBtnHighlight"}, {SystemColor(21), "cl3DDkShadow"},
    {SystemColor(22), "cl3DLight"}, {SystemColor(23), "clInfoText"}, {SystemColor(24), "clInfoBk"},
    {SystemColor(26), "clHotLight"}, {SystemColor(27), "clGradientActiveCaption"},
    {SystemColor(28), "clGradientInactiveCaption"}, {SystemColor(29), "clMenuHighlight"},
    {SystemColor(30), "clMenuBar"},
};

// CLR_INVALID: what a pixel read outside the surface gives.
constexpr TColor InvalidColor = -1;
}  // namespace

TColor ColorToRGB(TColor Color) {
    if (Color >= 0) return Color & 0xFFFFFF;
    const unsigned Index = unsigned(Color) & 0xFF;
    return Index < SystemColors.size() ? SystemColors[Index] : clBlack;
}

bool IdentToColor(const String& Ident, TColor& Color) {
    int Value = 0;
    if (!IdentToInt(Ident, Value, ColorNames)) return false;
    Color = TColor(Value);
    return true;
}

TRect TRect::Normalized() const {
    TRect N = *this;
    if (N.Right < N.Left) std::swap(N.Left, N.Right);
    if (N.Bottom < N.Top) std::swap(N.Top, N.Bottom);
    return N;
}

int TFont::Size() const { return int(std::lround(FHeight * 72.0 / 96.0)); }
void TFont::SetSize(int Points) { FHeight = int(std::lround(Points * 96.0 / 72.0)); }

namespace {
// Fills, frames and text are not drawn on palette stores; copies into them are.
TPixelStore& PaintableImage(const TCanvas& Canvas) {
    TPixelStore& Image = TargetImage(Canvas);
    if (Image.Format() == pf8bit) throw EInvalidGraphic("Cannot draw on an 8-bit bitmap");
    return Image;
}

// R (canvas coordinates) in a plain colour, as far as the target lets drawing reach.
void Fill(TPixelStore& Image, TCanvasTarget& Target, const TRect& R, TColor Color) {
    FillArea(Image, Intersection(InImage(Target, R), DrawableArea(Target, Image)), ColorToRGB(Color));
}

int PixelsPerInchOf(const TCanvasTarget* Target) { return Target ? Target->PixelsPerInch() : DesignPixelsPerInch; }

// The font as the target's pixels show it: its height scaled with them.
TFont AtDensity(const TFont& Font, int PixelsPerInch) {
    TFont Scaled = Font;
    Scaled.SetHeight(ScaledToPixels(Font.Height(), PixelsPerInch));
    return Scaled;
}

// Pixels measured at that density in canvas units, rounded up: a cell that size holds them.
int UnitsCovering(int Pixels, int PixelsPerInch) {
    if (PixelsPerInch == DesignPixelsPerInch) return Pixels;
    return static_cast<int>((static_cast<long long>(Pixels) * DesignPixelsPerInch + PixelsPerInch - 1) / PixelsPerInch);
}
}  // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::SetHandle(HDC Value) { FHandle = Value; }

void TCanvas::FillRect(const TRect& R) {
    TPixelStore& Image = PaintableImage(*this);
    if (FBrush.Style() == bsClear) return;
    Fill(Image, *FTarget, R, FBrush.Color());
    ReportChange(*FTarget, Image, R);
}

// Like the GDI call: the outermost row and column of R on each side, in the brush colour.
void TCanvas::FrameRect(const TRect& R) {
    TPixelStore& Image = PaintableImage(*this);
    if (FBrush.Style() == bsClear) return;
    const TRect A = R.Normalized();
    if (!HasArea(A)) return;
    const TColor Color = FBrush.Color();
    Fill(Image, *FTarget, Rect(A.Left, A.Top, A.Right, A.Top + 1), Color);
    Fill(Image, *FTarget, Rect(A.Left, A.Bottom - 1, A.Right, A.Bottom), Color);
    Fill(Image, *FTarget, Rect(A.Left, A.Top, A.Left + 1, A.Bottom), Color);
    Fill(Image, *FTarget, Rect(A.Right - 1, A.Top, A.Right, A.Bottom), Color);
    ReportChange(*FTarget, Image, A);
}

// Like the GDI call: the dots start at R's top-left corner and alternate along its outline. On
// a scaled target the outline and its dots are as thick as one canvas unit's pixels.
void TCanvas::DrawFocusRect(const TRect& R) {
    TPixelStore& Image = PaintableImage(*this);
    const TRect A = InImage(*FTarget, R);
    if (!HasArea(A)) return;
    const int Dot = std::max(1, ScaledToPixels(1, FTarget->PixelsPerInch()));
    const TRect Clip = DrawableArea(*FTarget, Image);
    auto Mark = [&](int X, int Y) {
        const bool Inside = X >= Clip.Left && X < Clip.Right && Y >= Clip.Top && Y < Clip.Bottom;
        if (((X - A.Left) / Dot + (Y - A.Top) / Dot) % 2 == 0 && Inside) InvertPixel(Image, X, Y);
    };
    auto Run = [&](int Y, int From, int To) {
        for (int X = From; X < To; ++X) Mark(X, Y);
    };
    for (int Y = A.Top; Y < A.Bottom; ++Y) {
        if (Y < A.Top + Dot || Y >= A.Bottom - Dot) {
            Run(Y, A.Left, A.Right);
        } else {   // the left and the right edge, each pixel once where they meet
            Run(Y, A.Left, std::min(A.Left + Dot, A.Right));
            Run(Y, std::max(A.Right - Dot, A.Left + Dot), A.Right);
        }
    }
    ReportChange(*FTarget, Image, R);
}

void TCanvas::TextOut(int X, int Y, const String& Text) {
    TPixelStore& Image = PaintableImage(*this);
    TTextRenderer& Renderer = TextRenderer();
    const TRect Cell = Rect(X, Y, X + TextWidth(Text), Y + TextHeight(Text));
    if (FBrush.Style() != bsClear) Fill(Image, *FTarget, Cell, FBrush.Color());
    const TRect Clip = DrawableArea(*FTarget, Image);
    if (HasArea(Clip)) {
        const int PixelsPerInch = FTarget->PixelsPerInch();
        const TPixelPoint Origin = FTarget->Origin();
        Renderer.DrawText(Image, ScaledToPixels(X + Origin.X, PixelsPerInch), ScaledToPixels(Y + Origin.Y, PixelsPerInch),
                          AtDensity(FFont, PixelsPerInch), ColorToRGB(FFont.Color()), Text, Clip);
    }
    ReportChange(*FTarget, Image, Cell);
}

int TCanvas::TextWidth(const String& Text) {
    const int PixelsPerInch = PixelsPerInchOf(FTarget.get());
    return UnitsCovering(TextRenderer().TextWidth(AtDensity(FFont, PixelsPerInch), Text), PixelsPerInch);
}

int TCanvas::TextHeight(const String& Text) {
    (void)Text;   // one line: the font's height, whatever the letters
    const int PixelsPerInch = PixelsPerInchOf(FTarget.get());
    return UnitsCovering(TextRenderer().FontHeight(AtDensity(FFont, PixelsPerInch)), PixelsPerInch);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect) {
    TPixelStore& Image = TargetImage(*this);
    const TRect DestInImage = InImage(*FTarget, Dest);
    if (Source.Handle()) {
        Source.Handle()->StretchTo(Image, DestInImage, FTarget->Clip(), SourceRect);
    } else {
        const TPixelStore& From = TargetImage(Source);
        const TRect SourceInImage = InImage(*Source.FTarget, SourceRect);
        // A copy within one store must not read what it has already written.
        if (&From == &Image) {
            const TPixelStore Snapshot = From;
            StretchNearest(Snapshot, SourceInImage, Image, DestInImage, FTarget->Clip());
        } else {
            StretchNearest(From, SourceInImage, Image, DestInImage, FTarget->Clip());
        }
    }
    ReportChange(*FTarget, Image, Dest);
}

TColor TCanvas::Pixel(int X, int Y) {
    const TPixelStore& Image = TargetImage(*this);
    const TRect At = InImage(*FTarget, Rect(X, Y, X + 1, Y + 1));
    const int AtX = At.Left, AtY = At.Top;
    if (AtX < 0 || AtY < 0 || AtX >= Image.Width() || AtY >= Image.Height()) return InvalidColor;
    return PixelColorAt(Image, AtX, AtY);
}

}  // namespace platform

// A canvas over pixels of another density than its units: a form laid out at 96 pixels per
// inch drawn on a desktop scaled to 125, 150 or 200 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "Graphics.h"
#include "CanvasTarget.h"
#include "PixelConvert.h"
#include "PixelDrawing.h"

using namespace platform;

namespace {

// The lowest byte of a TColor is red and the third is blue, the reverse of the usual RRGGBB
// notation.
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;
// 96 is the one-to-one case, where a unit is a pixel. The others scale by 1.25, 1.5 and 2, so 120
// and 144 bring in rounding.
constexpr int Densities[] = {96, 120, 144, 192};

// Stands in for a form's surface and lets a test choose density and origin. The surface starts
// white, so an untouched pixel can be told from a drawn one.
struct TScaledTarget : TCanvasTarget {
    TScaledTarget(int Width, int Height, int Ppi) : Surface(Width, Height, pf32bit), Density(Ppi) {
        FillArea(Surface, Surface.Bounds(), clWhite);
    }
    TPixelStore Surface;
    int Density;
    // The origin is in units and is added before scaling. At 144 with origin 1, an edge at unit 3
    // falls on pixel 6 (4 * 1.5), not on 7, the sum of the separately rounded 2 and 5.
    TPixelPoint At;
    std::vector<TRect> Changes;
    TPixelStore* Image() override { return &Surface; }
    TPixelPoint Origin() const override { return At; }
    int PixelsPerInch() const override { return Density; }
    // Keeps the reported areas in call order, in pixels.
    void Changed(const TRect& Area) override { Changes.push_back(Area); }
};

// A canvas drawing on its own scaled target, which the test reads.
struct TScaledCanvas {
    // The raw pointer is taken before the target is moved into the canvas. From then on Target
    // does not own it and is valid only while the canvas keeps that target.
    TScaledCanvas(int Width, int Height, int Ppi) {
        auto Owned = std::make_unique<TScaledTarget>(Width, Height, Ppi);
        Target = Owned.get();
        SetCanvasTarget(Canvas, std::move(Owned));
    }
    TColor At(int X, int Y) const { return PixelColorAt(Target->Surface, X, Y); }
    // Works in pixels, with Right and Bottom exclusive. The box starts inside out, so a colour
    // that is not found returns {Width, Height, -1, -1}.
    TRect BoxOf(TColor Colour) const {
        TRect Box{Target->Surface.Width(), Target->Surface.Height(), -1, -1};
        for (int Y = 0; Y < Target->Surface.Height(); ++Y)
            for (int X = 0; X < Target->Surface.Width(); ++X)
                if (At(X, Y) == Colour)
                    Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1), std::max(Box.Bottom, Y + 1)};
        return Box;
    }
    TCanvas Canvas;
    TScaledTarget* Target;
};

TEST(ScaledUnits, RoundHalfAwayFromZeroAsMulDivDoes) {
    struct Case {
        int Value, Ppi, Pixels;
    };
    // 170 at 120 is 212.5 and gives 213; -3 at 144 is -4.5 and gives -5, not -4. -1 at 120 is
    // -1.25, which is no half and gives -1.
    const Case Cases[] = {{170, 96, 170}, {170, 120, 213}, {230, 120, 288}, {170, 144, 255}, {230, 144, 345},
                          {11, 144, 17},  {-3, 144, -5},   {-1, 120, -1},   {145, 192, 290}, {0, 192, 0}};
    for (const Case& Each : Cases)
        EXPECT_EQ(ScaledToPixels(Each.Value, Each.Ppi), Each.Pixels) << Each.Value << " at " << Each.Ppi;
}

// The mouse and the drawing agree: a pixel of a control's scaled rectangle is a point of it.
TEST(ScaledUnits, EveryPixelMapsBackIntoTheUnitThatCoversIt) {
    for (const int Ppi : Densities) {
        // Starts below zero because points left of or above the origin must map back too.
        for (int Pixel = -60; Pixel < 500; ++Pixel) {
            // At 120, units 1 and 2 start at pixels 1 and 3, so pixel 2 belongs to unit 1.
            // Rounding 2 * 96 / 120 = 1.6 to the nearest would wrongly give 2.
            const int Unit = PixelToUnit(Pixel, Ppi);
            ASSERT_LE(ScaledToPixels(Unit, Ppi), Pixel) << Pixel << " at " << Ppi;
            ASSERT_GT(ScaledToPixels(Unit + 1, Ppi), Pixel) << Pixel << " at " << Ppi;
        }
    }
}

TEST(ScaledCanvas, FillsThatMeetStillMeetAndReportTheirPixels) {
    for (const int Ppi : Densities) {
        SCOPED_TRACE(Ppi);
        TScaledCanvas S(40, 20, Ppi);
        S.Target->At = {1, 0};
        S.Canvas.Brush().SetColor(Red);
        S.Canvas.FillRect(Rect(0, 0, 3, 5));
        S.Canvas.Brush().SetColor(Blue);
        S.Canvas.FillRect(Rect(3, 0, 7, 5));
        // Both fills take their common edge from unit 4, the origin 1 plus 3, so it is rounded
        // once and leaves neither gap nor overlap. At 120 the three edges are pixels 1, 5 and 10.
        const int Left = ScaledToPixels(1, Ppi), Seam = ScaledToPixels(4, Ppi), Right = ScaledToPixels(8, Ppi);
        const int Bottom = ScaledToPixels(5, Ppi);
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 40; ++X) {
                const TColor Want = Y >= Bottom || X < Left || X >= Right ? clWhite : X < Seam ? Red : Blue;
                ASSERT_EQ(S.At(X, Y), Want) << X << "," << Y;
            }
        // Asserted because the next two lines index into the list.
        ASSERT_EQ(S.Target->Changes.size(), 2u);
        EXPECT_EQ(S.Target->Changes[0], Rect(Left, 0, Seam, Bottom));
        EXPECT_EQ(S.Target->Changes[1], Rect(Seam, 0, Right, Bottom));
        // Reading takes units and adds the origin as drawing does: 2,4 is in the last unit column
        // and row of the red fill.
        EXPECT_EQ(S.Canvas.Pixel(2, 4), Red) << "read back in units";
        EXPECT_EQ(S.Canvas.Pixel(3, 0), Blue);
    }
}

// The flat button's frame and bevels are one unit wide: two pixels at 200 %.
TEST(ScaledCanvas, AFrameIsOneUnitThick) {
    TScaledCanvas S(30, 30, 192);
    S.Canvas.Brush().SetColor(Red);
    S.Canvas.FrameRect(Rect(1, 1, 11, 9));
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 30; ++X) {
            // At 192 the rectangle 1,1,11,9 covers pixels 2 to 21 across and 2 to 17 down. The
            // ring takes two pixels at each side, and what lies within it stays white.
            const bool Inside = X >= 2 && X < 22 && Y >= 2 && Y < 18;
            const bool Ring = Inside && (X < 4 || X >= 20 || Y < 4 || Y >= 16);
            ASSERT_EQ(S.At(X, Y), Ring ? Red : clWhite) << X << "," << Y;
        }
}

// Dots as big as a unit's pixels, alternating along the outline; drawn twice, it is gone.
TEST(ScaledCanvas, FocusRectDotsGrowWithTheDensity) {
    for (const int Ppi : Densities) {
        SCOPED_TRACE(Ppi);
        TScaledCanvas S(40, 30, Ppi);
        const TRect R = Rect(1, 1, 13, 9);
        S.Canvas.DrawFocusRect(R);
        const TRect A = ScaledToPixels(R, Ppi);
        // The dot size is at least one pixel, since the pattern below divides by it. At 120 a dot
        // is 1 pixel, at 144 and 192 it is 2.
        const int Dot = std::max(1, ScaledToPixels(1, Ppi));
        for (int Y = 0; Y < 30; ++Y)
            for (int X = 0; X < 40; ++X) {
                const bool Inside = X >= A.Left && X < A.Right && Y >= A.Top && Y < A.Bottom;
                const bool Band = Inside && (X < A.Left + Dot || X >= A.Right - Dot || Y < A.Top + Dot || Y >= A.Bottom - Dot);
                // Dots are counted from the rectangle's own top left corner, which is therefore
                // marked. At 144 that corner is at 2,2: along the top, columns 2 and 3 are black,
                // 4 and 5 white.
                const bool Marked = Band && ((X - A.Left) / Dot + (Y - A.Top) / Dot) % 2 == 0;
                ASSERT_EQ(S.At(X, Y), Marked ? clBlack : clWhite) << X << "," << Y;
            }
        S.Canvas.DrawFocusRect(R);
        // The expected box is the one BoxOf starts with, meaning that no black pixel is left.
        EXPECT_EQ(S.BoxOf(clBlack), (TRect{40, 30, -1, -1})) << "the second drawing takes the first away";
    }
}

// The letters are drawn at the new size, not the old ones enlarged, and the layout stays in
// units: what a text measures barely moves with the density.
TEST(ScaledCanvas, TextIsDrawnAtTheScaledHeightWithinItsCell) {
    // Filled per density in the first loop and compared in the second, because the ratios need the
    // height at 96 as their base.
    std::map<int, int> InkHeight;
    for (const int Ppi : Densities) {
        SCOPED_TRACE(Ppi);
        TScaledCanvas S(400, 120, Ppi);
        S.Canvas.Font().SetName("Arial");
        S.Canvas.Font().SetHeight(13);
        S.Canvas.Font().SetColor(Red);
        S.Canvas.Brush().SetStyle(bsClear);
        const String Text = "Morvalin";
        // Both measures are in units, so the same limits apply at each density: 45 to 53 wide and
        // 13 to 17 high.
        const int Width = S.Canvas.TextWidth(Text), Height = S.Canvas.TextHeight(Text);
        EXPECT_NEAR(Width, 49, 4) << "the advance in units";
        EXPECT_NEAR(Height, 15, 2);
        S.Canvas.TextOut(4, 3, Text);
        // Only pixels of exactly this red count; a blended edge pixel would not widen the box.
        const TRect Ink = S.BoxOf(Red);
        const TRect Cell = ScaledToPixels(Rect(4, 3, 4 + Width, 3 + Height), Ppi);
        ASSERT_GT(Ink.Right, Ink.Left) << "no letters drawn";
        EXPECT_GE(Ink.Left, Cell.Left);
        EXPECT_GE(Ink.Top, Cell.Top);
        EXPECT_LE(Ink.Bottom, Cell.Bottom);
        InkHeight[Ppi] = Ink.Height();
    }
    for (const int Ppi : Densities) {
        // The ink height is a whole number of pixels and cannot follow the scale exactly, hence
        // the tolerance: at 144 a ratio from 1.3 to 1.7 passes.
        const double Ratio = double(InkHeight[Ppi]) / InkHeight[96];
        EXPECT_NEAR(Ratio, Ppi / 96.0, 0.2) << "letters at " << Ppi << " are " << InkHeight[Ppi] << " pixels high";
    }
}

// A picture on a scaled form is enlarged by the nearest-neighbour rule: only its own colours,
// each pixel a block, the blocks in the picture's order, over exactly its scaled place.
TEST(ScaledCanvas, PictureIsEnlargedWithoutNewColours) {
    TBitmap Picture;
    Picture.SetPixelFormat(pf24bit);
    Picture.SetSize(3, 2);
    std::map<TColor, std::pair<int, int>> Source;
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X) {
            // Column sets the red byte (20, 60, A0 hex) and row the green one (30, B0), so the six
            // colours differ and none is white. Column 2, row 1 gives 0x10B0A0.
            const TColor Colour = TColor(0x20 + X * 0x40) | TColor(0x30 + Y * 0x80) << 8 | 0x10 << 16;
            Picture.Canvas()->Brush().SetColor(Colour);
            Picture.Canvas()->FillRect(Rect(X, Y, X + 1, Y + 1));
            // Maps a colour back to its source position, which works because no two pixels share a
            // colour.
            Source[Colour] = {X, Y};
        }
    for (const int Ppi : {120, 144, 192}) {
        SCOPED_TRACE(Ppi);
        TScaledCanvas S(30, 20, Ppi);
        S.Target->At = {2, 1};
        Picture.Draw(S.Canvas, 1, 1);
        // Origin 2,1 plus the drawing position 1,1 puts the picture at units 3,2 to 6,4. At 144
        // that is pixels 5 to 8 across and 3 to 5 down: four columns for three source pixels, so
        // the blocks cannot all be equally wide.
        const TRect Place = ScaledToPixels(Rect(3, 2, 6, 4), Ppi);
        std::set<TColor> Seen;
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 30; ++X) {
                const bool Covered = X >= Place.Left && X < Place.Right && Y >= Place.Top && Y < Place.Bottom;
                if (!Covered) {
                    ASSERT_EQ(S.At(X, Y), clWhite) << X << "," << Y;
                    continue;
                }
                const auto From = Source.find(S.At(X, Y));
                // Must stop the test here, because From is dereferenced below.
                ASSERT_NE(From, Source.end()) << "a colour of no source pixel at " << X << "," << Y;
                Seen.insert(From->first);
                // The left neighbour was checked earlier in this scan, so its lookup succeeds.
                // Source columns may repeat or grow to the right but never go back; the rows below
                // follow the same rule.
                if (X > Place.Left) {
                    EXPECT_GE(From->second.first, Source.at(S.At(X - 1, Y)).first);
                }
                if (Y > Place.Top) {
                    EXPECT_GE(From->second.second, Source.at(S.At(X, Y - 1)).second);
                }
            }
        // The order checks alone would accept a skipped column or row; this count does not.
        EXPECT_EQ(Seen.size(), Source.size()) << "every source pixel shows";
    }
}

}  // namespace

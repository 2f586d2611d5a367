// Colours, rectangles, fonts and what a canvas draws: fills, frames, opaque text, copies.
#include <gtest/gtest.h>

#include <set>

#include "Graphics.h"
#include "BitmapImpl.h"
#include "CanvasTarget.h"
#include "PixelConvert.h"
#include "PixelDrawing.h"

using namespace platform;

namespace {

// Red is in the lowest byte and blue in the third.
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;

// The fill is needed because new pixels are zero, that is black. It also rules out pf8bit as the
// format, since FillRect throws EInvalidGraphic on such a bitmap.
std::unique_ptr<TBitmap> WhiteBitmap(int Width, int Height, TPixelFormat Format = pf24bit) {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(Format);
    Bitmap->SetSize(Width, Height);
    Bitmap->Canvas()->Brush().SetColor(clWhite);
    Bitmap->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return Bitmap;
}

// The pixels of one colour: their bounding box and how many there are.
struct TPainted {
    TRect Box{};
    int Count = 0;
};

// Scans the whole area for exact matches. Callers compare Count with the area of Box: if they are
// equal, the shape is a solid rectangle without holes.
TPainted PaintedIn(TCanvas& Canvas, int Width, int Height, TColor Color) {
    TPainted P;
    // Starts inside out, so the first match sets all four edges: a lone pixel at 3,2 gives 3,2 to
    // 4,3, with right and bottom exclusive.
    P.Box = Rect(Width, Height, -1, -1);
    for (int Y = 0; Y < Height; ++Y) {
        for (int X = 0; X < Width; ++X) {
            if (Canvas.Pixel(X, Y) != Color) continue;
            ++P.Count;
            P.Box = Rect(std::min(P.Box.Left, X), std::min(P.Box.Top, Y), std::max(P.Box.Right, X + 1),
                         std::max(P.Box.Bottom, Y + 1));
        }
    }
    // Without a match the inside-out start would be left; zeros make the result equal to TRect{},
    // as the empty fill cases expect.
    if (P.Count == 0) P.Box = {};
    return P;
}

// ---- colours, rectangles, font sizes

TEST(Colors, PlainValuesPassAndSystemColorsResolve) {
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(clNavy), 0x800000);
    EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    // For these two only ranges are checked, not exact values. Shifting by 16 and masking takes
    // out blue, masking alone takes red; blue above red in both makes them bluish, and the limits
    // tell the light one from the dark one.
    const TColor Gradient = ColorToRGB(clGradientActiveCaption);
    const TColor Caption = ColorToRGB(clActiveCaption);
    EXPECT_GE(Gradient, 0);
    // A light blue gradient and a dark blue title bar.
    EXPECT_GT(Gradient >> 16 & 0xFF, Gradient & 0xFF);
    EXPECT_GT(Gradient >> 16 & 0xFF, 0xC0);
    EXPECT_GT(Caption >> 16 & 0xFF, Caption & 0xFF);
    EXPECT_LT(Caption >> 16 & 0xFF, 0xF0);
    EXPECT_LT(Caption & 0xFF, 0x40);
}

TEST(Colors, IdentToColorKnowsPlainAndSystemNames) {
    const std::pair<const char*, TColor> Known[] = {
        {"clBlack", clBlack}, {"clWhite", clWhite}, {"clNavy", clNavy}, {"clRed", 0x0000FF},
        {"clLime", 0x00FF00}, {"clBlue", 0xFF0000}, {"clWindowText", clWindowText},
        {"clActiveCaption", clActiveCaption}, {"clBtnFace", clBtnFace},
        {"clGradientActiveCaption", clGradientActiveCaption},
    };
    for (const auto& [Name, Expected] : Known) {
        // A value that none of the names stands for, so it shows whether the function wrote to its
        // argument.
        TColor Color = 0x777777;
        EXPECT_TRUE(IdentToColor(Name, Color)) << Name;
        EXPECT_EQ(Color, Expected) << Name;
    }
    // Names match exactly: another case, a missing prefix or a trailing space is already unknown,
    // and so is the empty name.
    for (const char* Unknown : {"", "clnavy", "Navy", "clNavy ", "clBurgundy"}) {
        TColor Color = 0x777777;
        EXPECT_FALSE(IdentToColor(Unknown, Color)) << Unknown;
        EXPECT_EQ(Color, 0x777777) << "left alone for " << Unknown;
    }
}

// Left with right and top with bottom are each put in order on their own, and equal edges stay as
// they are.
TEST(Rects, NormalizedSwapsOnlyTheReversedPair) {
    EXPECT_EQ(Rect(1, 2, 5, 6).Normalized(), Rect(1, 2, 5, 6));
    EXPECT_EQ(Rect(5, 2, 1, 6).Normalized(), Rect(1, 2, 5, 6));
    EXPECT_EQ(Rect(1, 6, 5, 2).Normalized(), Rect(1, 2, 5, 6));
    EXPECT_EQ(Rect(5, 6, 1, 2).Normalized(), Rect(1, 2, 5, 6));
    EXPECT_EQ(Rect(3, 3, 3, 3).Normalized(), Rect(3, 3, 3, 3));
}

// Height is points * 96 / 72, rounded to the nearest: 8 gives 10.67, so 11, and 10 gives 13.33, so
// 13. The way back rounds as well: 13 pixels are 9.75 points and must read as 10, where cutting
// off would give 9.
TEST(Fonts, PointsAreNinetySixPixelsPerInch) {
    const std::pair<int, int> PointsToHeight[] = {{8, 11}, {10, 13}, {12, 16}, {9, 12}, {72, 96}};
    for (const auto& [Points, Height] : PointsToHeight) {
        TFont Font;
        Font.SetSize(Points);
        EXPECT_EQ(Font.Height(), Height) << Points << " points";
        EXPECT_EQ(Font.Size(), Points) << Height << " pixels";
    }
}

// ---- fills and frames

TEST(Canvas, WithoutTargetCannotDraw) {
    TCanvas Canvas;
    TCanvas Other;
    // Runs one operation and wants this very exception and message. An exception of another kind
    // is not caught here and fails the test.
    auto Expect = [](auto&& Op) {
        try {
            Op();
            ADD_FAILURE() << "no failure";
        } catch (const EInvalidOperation& E) {
            EXPECT_EQ(E.Message(), "Canvas does not allow drawing");
        }
    };
    Expect([&] { Canvas.FillRect(Rect(0, 0, 1, 1)); });
    Expect([&] { Canvas.FrameRect(Rect(0, 0, 1, 1)); });
    Expect([&] { Canvas.TextOut(0, 0, "x"); });
    // Reading needs a surface just as drawing does; with a surface, a point outside it gives -1
    // instead of throwing.
    Expect([&] { Canvas.Pixel(0, 0); });
    Expect([&] { Canvas.CopyRect(Rect(0, 0, 1, 1), Other, Rect(0, 0, 1, 1)); });
    // A target canvas with a source that has nothing to copy from.
    auto Bitmap = WhiteBitmap(2, 2);
    Expect([&] { Bitmap->Canvas()->CopyRect(Rect(0, 0, 1, 1), Other, Rect(0, 0, 1, 1)); });
    // A bitmap of no size has nothing to draw on either.
    TBitmap Empty;
    Expect([&] { Empty.Canvas()->FillRect(Rect(0, 0, 1, 1)); });
}

struct TFillCase {
    const char* Name;
    TRect Given;
    TRect Covered;   // empty: nothing drawn
};

class FillRectCovers : public ::testing::TestWithParam<TFillCase> {};

TEST_P(FillRectCovers, ExactlyThePixelsOfTheRectangle) {
    // The cases are written for this size: in "PastTheEdges", -3,-2 to 4,30 is cut to 0,0 to 4,9
    // by the nine rows.
    auto Bitmap = WhiteBitmap(12, 9);
    TCanvas& C = *Bitmap->Canvas();
    C.Brush().SetColor(Red);
    C.FillRect(GetParam().Given);
    const TPainted P = PaintedIn(C, 12, 9, Red);
    const TRect& Want = GetParam().Covered;
    EXPECT_EQ(P.Box, Want);
    // The box alone would also fit a mere outline; the count shows that every pixel inside is
    // filled. For the empty cases both sides are 0.
    EXPECT_EQ(P.Count, Want.Width() * Want.Height()) << "not solid";
}

// The flat button's shadow bands are given with swapped corners: W-1,1 to W-3,H-1 covers the two
// columns W-3 and W-2, as the rectangle written the usual way round would.
INSTANTIATE_TEST_SUITE_P(Cases, FillRectCovers, ::testing::Values(
    TFillCase{"Plain", Rect(2, 1, 5, 4), Rect(2, 1, 5, 4)},
    TFillCase{"OnePixel", Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
    TFillCase{"SwappedColumns", Rect(11, 1, 9, 8), Rect(9, 1, 11, 8)},
    TFillCase{"SwappedRows", Rect(1, 8, 11, 6), Rect(1, 6, 11, 8)},
    TFillCase{"SwappedBoth", Rect(5, 5, 2, 3), Rect(2, 3, 5, 5)},
    TFillCase{"EmptyWidth", Rect(3, 1, 3, 6), TRect{}},
    TFillCase{"EmptyHeight", Rect(1, 4, 6, 4), TRect{}},
    TFillCase{"PastTheEdges", Rect(-3, -2, 4, 30), Rect(0, 0, 4, 9)}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Canvas, ClearBrushFillsNothing) {
    auto Bitmap = WhiteBitmap(6, 6);
    TCanvas& C = *Bitmap->Canvas();
    C.Brush().SetColor(Red);
    C.Brush().SetStyle(bsClear);
    C.FillRect(Rect(0, 0, 6, 6));
    // FrameRect draws with the brush as well, so a clear brush silences it too.
    C.FrameRect(Rect(0, 0, 6, 6));
    EXPECT_EQ(PaintedIn(C, 6, 6, Red).Count, 0);
}

TEST(Canvas, FrameRectIsTheOutermostRingInside) {
    auto Bitmap = WhiteBitmap(10, 8);
    TCanvas& C = *Bitmap->Canvas();
    C.Brush().SetColor(Blue);
    C.FrameRect(Rect(7, 6, 2, 1));   // swapped corners: 2,1 .. 7,6
    for (int Y = 0; Y < 8; ++Y) {
        for (int X = 0; X < 10; ++X) {
            const bool Inside = X >= 2 && X < 7 && Y >= 1 && Y < 6;
            // Right and bottom are exclusive, so the ring runs along columns 2 and 6 and rows 1
            // and 5, all inside the rectangle.
            const bool Ring = Inside && (X == 2 || X == 6 || Y == 1 || Y == 5);
            EXPECT_EQ(C.Pixel(X, Y), Ring ? Blue : clWhite) << X << "," << Y;
        }
    }
}

TEST(Canvas, FrameOfOneColumnIsThatColumn) {
    auto Bitmap = WhiteBitmap(5, 5);
    TCanvas& C = *Bitmap->Canvas();
    C.Brush().SetColor(Blue);
    C.FrameRect(Rect(2, 1, 3, 4));
    const TPainted P = PaintedIn(C, 5, 5, Blue);
    EXPECT_EQ(P.Box, Rect(2, 1, 3, 4));
    // Left and right edge are the same column here, so rows 1 to 3 make three pixels.
    EXPECT_EQ(P.Count, 3);
}

// Every other pixel of the outline inverted, from the top-left corner on; a second call undoes
// the first, and a rectangle one pixel thin is inverted once, not twice over.
TEST(Canvas, FocusRectInvertsEveryOtherPixelOfTheOutline) {
    struct Case {
        const char* Name;
        TRect R;
    };
    const Case Cases[] = {{"6 by 4", Rect(1, 1, 7, 5)}, {"swapped corners", Rect(7, 5, 1, 1)},
                          {"one row", Rect(1, 2, 6, 3)}, {"one column", Rect(3, 0, 4, 5)}};
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.Name);
        auto Bitmap = WhiteBitmap(8, 6);
        TCanvas& C = *Bitmap->Canvas();
        C.Brush().SetColor(Red);
        // Columns 0 to 3 are red and the rest white, so the inversion is tried on two colours: red
        // 0x0000FF must become 0xFFFF00 and white must become black.
        C.FillRect(Rect(0, 0, 4, 6));
        // The picture before the first call, row by row with eight entries to a row: what the
        // second call has to bring back.
        std::vector<TColor> Before;
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 8; ++X) Before.push_back(C.Pixel(X, Y));
        C.DrawFocusRect(Each.R);
        const TRect N = Each.R.Normalized();
        for (int Y = 0; Y < 6; ++Y) {
            for (int X = 0; X < 8; ++X) {
                const bool Inside = X >= N.Left && X < N.Right && Y >= N.Top && Y < N.Bottom;
                const bool Outline = Inside && (X == N.Left || X == N.Right - 1 || Y == N.Top || Y == N.Bottom - 1);
                // The pattern counts from the normalized corner, and so is the same for swapped
                // corners. For 1,1 to 7,5 the top row has dots at columns 1, 3 and 5, and the
                // right column 6 at rows 2 and 4.
                const bool Dot = Outline && (X - N.Left + Y - N.Top) % 2 == 0;
                const TColor Was = Before[size_t(Y * 8 + X)];
                EXPECT_EQ(C.Pixel(X, Y), Dot ? Was ^ 0xFFFFFF : Was) << X << "," << Y;
            }
        }
        C.DrawFocusRect(Each.R);
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 8; ++X) EXPECT_EQ(C.Pixel(X, Y), Before[size_t(Y * 8 + X)]) << X << "," << Y;
    }
}

TEST(Canvas, SystemColorsAreResolvedWhenDrawing) {
    auto Bitmap = WhiteBitmap(3, 3);
    TCanvas& C = *Bitmap->Canvas();
    C.Brush().SetColor(clGradientActiveCaption);
    C.FillRect(Rect(0, 0, 3, 3));
    // The pixel holds the resolved colour, not the system constant the brush was given.
    EXPECT_EQ(C.Pixel(1, 1), ColorToRGB(clGradientActiveCaption));
}

TEST(Canvas, PixelOutsideTheSurfaceIsNoColor) {
    auto Bitmap = WhiteBitmap(3, 3);
    // Column 3 is the first one past a width of 3. The answer is -1, which is no plain colour
    // value, and not an exception.
    EXPECT_EQ(Bitmap->Canvas()->Pixel(3, 0), -1);
    EXPECT_EQ(Bitmap->Canvas()->Pixel(0, -1), -1);
}

// ---- text

TEST(Canvas, OpaqueTextFillsItsCellAndDrawsInTheFontColor) {
    auto Bitmap = WhiteBitmap(120, 40);
    TCanvas& C = *Bitmap->Canvas();
    C.Font().SetName("Arial");
    C.Font().SetHeight(13);
    C.Font().SetBold(true);
    C.Font().SetColor(clWhite);
    // The font is white like the bitmap. As the cell must be filled with blue first, white inside
    // it can only be ink, and the loop below counts it as such.
    C.Brush().SetColor(Blue);
    const String Text = "Снять экран";
    const int W = C.TextWidth(Text), H = C.TextHeight(Text);
    // Asserted, since with a cell of next to no size the pixel checks would prove nothing.
    ASSERT_GT(W, 40);
    ASSERT_GE(H, 13);
    C.TextOut(10, 5, Text);
    int Ink = 0;
    for (int Y = 0; Y < 40; ++Y) {
        for (int X = 0; X < 120; ++X) {
            const TColor P = C.Pixel(X, Y);
            const bool InCell = X >= 10 && X < 10 + W && Y >= 5 && Y < 5 + H;
            if (!InCell) {
                EXPECT_EQ(P, clWhite) << "outside the cell at " << X << "," << Y;
            } else if (P == clWhite) {
                ++Ink;
            } else {
                // No smoothing: every cell pixel is either the brush or the font colour.
                EXPECT_EQ(P, Blue) << X << "," << Y;
            }
        }
    }
    EXPECT_GT(Ink, 30);
    // An upper limit too: if the background were not filled, nearly the whole cell would be white
    // and counted as ink.
    EXPECT_LT(Ink, W * H / 2);
}

TEST(Canvas, TextMeasuresFollowTheFont) {
    auto Bitmap = WhiteBitmap(4, 4);
    TCanvas& C = *Bitmap->Canvas();
    C.Font().SetHeight(11);
    C.Font().SetName("Arial");
    // Kept to compare with the other font name at the same height and with the same text, so only
    // the name differs.
    const int Arial = C.TextWidth("Имя: 12345");
    C.Font().SetName("MS Sans Serif");
    EXPECT_EQ(C.TextWidth("Имя: 12345"), Arial) << "both names draw with the same face";
    EXPECT_EQ(C.TextWidth(""), 0);
    EXPECT_LT(C.TextWidth("ab"), C.TextWidth("abab"));
    const int Small = C.TextHeight("x");
    C.Font().SetHeight(16);
    EXPECT_GT(C.TextHeight("x"), Small);
    C.Font().SetBold(true);
    // Measured in bold first, then the style is taken back, so both widths come from one text at
    // one height.
    const int Bold = C.TextWidth("Формат");
    C.Font().SetBold(false);
    EXPECT_GT(Bold, C.TextWidth("Формат"));
}

TEST(Canvas, ClearBrushTextLeavesTheCellBackground) {
    auto Bitmap = WhiteBitmap(60, 20);
    TCanvas& C = *Bitmap->Canvas();
    C.Font().SetColor(Red);
    C.Brush().SetColor(Blue);
    C.Brush().SetStyle(bsClear);
    C.TextOut(2, 2, "Morvalin");
    // The brush still has its colour, but the clear style keeps it from being used: no blue
    // anywhere, while the red letters are drawn.
    EXPECT_EQ(PaintedIn(C, 60, 20, Blue).Count, 0);
    EXPECT_GT(PaintedIn(C, 60, 20, Red).Count, 10);
}

// ---- a surface with an origin and a clip, as a control's canvas on its form

struct TRecordingTarget : TCanvasTarget {
    // Larger than the clip the tests set, so a pixel drawn outside that clip still lands on the
    // surface and is seen.
    TPixelStore Surface{20, 10, pf32bit};
    TPixelPoint At;
    TRect ClipTo{};
    std::vector<TRect> Changes;
    // The pointer leads into this object, so it holds only as long as the target itself lives.
    TPixelStore* Image() override { return &Surface; }
    TPixelPoint Origin() const override { return At; }
    TRect Clip() const override { return ClipTo; }
    // The areas arrive in surface coordinates, already moved by the origin and cut to the clip.
    void Changed(const TRect& Area) override { Changes.push_back(Area); }
};

TEST(Canvas, DrawsAtTheOriginWithinTheClipAndReportsTheArea) {
    TCanvas C;
    auto Owned = std::make_unique<TRecordingTarget>();
    // Taken before the pointer is moved into the canvas. The canvas keeps the target, so the
    // reference is good while C lives.
    TRecordingTarget& T = *Owned;
    FillArea(T.Surface, T.Surface.Bounds(), clWhite);
    T.At = {5, 3};
    T.ClipTo = Rect(5, 3, 9, 7);   // a 4x4 control at 5,3
    SetCanvasTarget(C, std::move(Owned));
    C.Brush().SetColor(Red);
    // Moved by the origin 5,3 this is 3,4 to 15,6, and cut to the clip it is 5,4 to 9,6: four
    // columns and two rows.
    C.FillRect(Rect(-2, 1, 10, 3));
    for (int Y = 0; Y < 10; ++Y) {
        for (int X = 0; X < 20; ++X) {
            const bool Painted = X >= 5 && X < 9 && Y >= 4 && Y < 6;
            EXPECT_EQ(PixelColorAt(T.Surface, X, Y), Painted ? Red : clWhite) << X << "," << Y;
        }
    }
    ASSERT_EQ(T.Changes.size(), 1u);
    EXPECT_EQ(T.Changes[0], Rect(5, 4, 9, 6));
    // Canvas 0,1 is 5,4 on the surface, the first painted pixel; reading adds the origin just as
    // drawing does.
    EXPECT_EQ(C.Pixel(0, 1), Red) << "read back in canvas coordinates";
    // On the surface this is 15,13 to 17,15, past the clip, so nothing is drawn and no change may
    // be reported.
    C.FillRect(Rect(10, 10, 12, 12));
    EXPECT_EQ(T.Changes.size(), 1u) << "a fill wholly outside the clip changes nothing";
}

TEST(Canvas, FocusRectStaysWithinTheClip) {
    TCanvas C;
    auto Owned = std::make_unique<TRecordingTarget>();
    TRecordingTarget& T = *Owned;
    FillArea(T.Surface, T.Surface.Bounds(), clWhite);
    T.At = {5, 3};
    T.ClipTo = Rect(5, 3, 9, 7);
    SetCanvasTarget(C, std::move(Owned));
    // On the surface the outline runs along columns 3 and 14 and rows 1 and 12, all outside the
    // clip. If the rectangle were cut to the clip before its outline is taken, dots would appear
    // along the clip's edge.
    C.DrawFocusRect(Rect(-2, -2, 10, 10));
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X) EXPECT_EQ(PixelColorAt(T.Surface, X, Y), clWhite) << X << "," << Y;
    C.DrawFocusRect(Rect(0, 0, 4, 4));
    // The corner is the first dot, so white turns black there, and its neighbour at 6,3 is left
    // out.
    EXPECT_EQ(PixelColorAt(T.Surface, 5, 3), clBlack);
    EXPECT_EQ(PixelColorAt(T.Surface, 6, 3), clWhite);
    ASSERT_FALSE(T.Changes.empty());
    // Only the last report is looked at, since the test leaves open whether the first call, which
    // drew nothing, reported one.
    EXPECT_EQ(T.Changes.back(), Rect(5, 3, 9, 7));
}

// ---- copies between canvases

// A context that records what it was asked to stretch.
struct TRecordingContext : TDrawingContext {
    TRect DestRect, Source;
    TRect DestClip;
    int Calls = 0;
    void StretchTo(TPixelStore& Dest, const TRect& D, const TRect& Clip, const TRect& S) override {
        DestRect = D, DestClip = Clip, Source = S, ++Calls;
        // Marks a single pixel at the destination's corner, converted to the surface's format, so
        // the test can see that it was given the canvas's own surface.
        SetPixelValueAt(Dest, D.Left, D.Top, PixelValueOf(Blue, Dest.Format(), {}));
    }
};

TEST(CopyRect, FromARawContextHandsTheDestinationInImageCoordinates) {
    TCanvas Dest;
    auto Owned = std::make_unique<TRecordingTarget>();
    TRecordingTarget& T = *Owned;
    T.At = {2, 1};
    T.ClipTo = Rect(2, 1, 10, 7);
    SetCanvasTarget(Dest, std::move(Owned));
    TRecordingContext Screen;
    TCanvas Source;
    // A canvas with a handle copies from that context. Screen is declared before Source and so
    // outlives it.
    Source.SetHandle(&Screen);
    Dest.CopyRect(Rect(0, 0, 6, 4), Source, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(Screen.Calls, 1);
    // The destination 0,0 to 6,4 is moved by the origin 2,1. The clip is handed over separately
    // and the source rectangle as it was given, so the context does the clipping and the scaling.
    EXPECT_EQ(Screen.DestRect, Rect(2, 1, 8, 5));
    EXPECT_EQ(Screen.DestClip, Rect(2, 1, 10, 7));
    EXPECT_EQ(Screen.Source, Rect(0, 0, 1920, 1080));
    // Canvas 0,0 is 2,1 on the surface, where StretchTo left its mark.
    EXPECT_EQ(Dest.Pixel(0, 0), Blue);
    ASSERT_EQ(T.Changes.size(), 1u);
    EXPECT_EQ(T.Changes[0], Rect(2, 1, 8, 5));
}

// Every pixel of a source gets a colour of its own.
std::unique_ptr<TBitmap> NumberedBitmap(int Width, int Height, TPixelFormat Format) {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(Format);
    Bitmap->SetSize(Width, Height);
    for (int Y = 0; Y < Height; ++Y) {
        for (int X = 0; X < Width; ++X) {
            // Column times 16 is red, row times 16 green, and blue is fixed: pixel 2,1 gets
            // 0x801020. Both numbers must stay below 16, or red would run over into green. Steps
            // of 16 also stay apart in the 16-bit format.
            Bitmap->Canvas()->Brush().SetColor(TColor((X * 16) | (Y * 16) << 8 | 0x80 << 16));
            Bitmap->Canvas()->FillRect(Rect(X, Y, X + 1, Y + 1));
        }
    }
    return Bitmap;
}

struct TStretchCase {
    const char* Name;
    TPixelFormat Format;
    int SourceW, SourceH, DestW, DestH;
};

class CopyRectStretches : public ::testing::TestWithParam<TStretchCase> {};

TEST_P(CopyRectStretches, EachPixelFromItsNearestSource) {
    const TStretchCase& P = GetParam();
    auto Source = NumberedBitmap(P.SourceW, P.SourceH, P.Format);
    auto Dest = WhiteBitmap(P.DestW, P.DestH, P.Format);
    Dest->Canvas()->CopyRect(Rect(0, 0, P.DestW, P.DestH), *Source->Canvas(), Rect(0, 0, P.SourceW, P.SourceH));
    for (int Y = 0; Y < P.DestH; ++Y) {
        for (int X = 0; X < P.DestW; ++X) {
            // Division rounds down, so widening 4 columns to 10 takes source columns
            // 0,0,0,1,1,2,2,2,3,3.
            const int SX = X * P.SourceW / P.DestW, SY = Y * P.SourceH / P.DestH;
            // Both sides are read through the same format, so colours rounded to 16 bits still
            // compare equal. The assertion stops at the first wrong pixel instead of reporting
            // every one.
            ASSERT_EQ(Dest->Canvas()->Pixel(X, Y), Source->Canvas()->Pixel(SX, SY)) << X << "," << Y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyRectStretches, ::testing::Values(
    TStretchCase{"Up24", pf24bit, 4, 3, 10, 7},
    TStretchCase{"Down24", pf24bit, 15, 12, 4, 5},
    TStretchCase{"Same32", pf32bit, 6, 5, 6, 5},
    TStretchCase{"Down32", pf32bit, 16, 9, 10, 9},
    TStretchCase{"Up16", pf16bit, 3, 2, 8, 8}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CopyRect, SubRectanglesAndOverlapWithinOneBitmap) {
    auto Bitmap = NumberedBitmap(8, 4, pf24bit);
    // A second bitmap made the same way stands for the picture before the copy, as the first is
    // overwritten by its own pixels.
    auto Before = NumberedBitmap(8, 4, pf24bit);
    TCanvas& C = *Bitmap->Canvas();
    // Shift columns 0..5 right by two, inside the same bitmap.
    C.CopyRect(Rect(2, 0, 8, 4), C, Rect(0, 0, 6, 4));
    for (int Y = 0; Y < 4; ++Y) {
        for (int X = 0; X < 8; ++X) {
            // Columns 0 and 1 are outside the destination and stay. Copying carelessly from left
            // to right would fail at column 4, which needs the old column 2 after that has already
            // been replaced by column 0.
            const int From = X < 2 ? X : X - 2;
            EXPECT_EQ(C.Pixel(X, Y), Before->Canvas()->Pixel(From, Y)) << X << "," << Y;
        }
    }
}

TEST(CopyRect, IntoAnEightBitBitmapCopiesIndices) {
    auto Source = std::make_unique<TBitmap>();
    Source->SetPixelFormat(pf8bit);
    Source->SetSize(2, 2);
    // All black but for entries 7 and 9, so an index that went wrong would show as black.
    std::vector<TColor> Palette(256, clBlack);
    Palette[7] = Red;
    Palette[9] = Blue;
    Source->SetPalette(Palette);
    Source->ScanLine(0)[0] = 7, Source->ScanLine(0)[1] = 9;
    Source->ScanLine(1)[0] = 9, Source->ScanLine(1)[1] = 7;
    TBitmap Dest;
    Dest.SetPixelFormat(pf8bit);
    // The same palette as the source, so that copied indices also mean the same colours.
    Dest.SetPalette(Palette);
    Dest.SetSize(4, 4);
    Dest.Canvas()->CopyRect(Rect(0, 0, 4, 4), *Source->Canvas(), Rect(0, 0, 2, 2));
    // Each source pixel becomes a 2x2 block: columns 0 and 1 come from source column 0, columns 2
    // and 3 from column 1, and likewise for the rows.
    EXPECT_EQ(Dest.ScanLine(0)[0], 7);
    EXPECT_EQ(Dest.ScanLine(0)[3], 9);
    EXPECT_EQ(Dest.ScanLine(3)[1], 9);
    EXPECT_EQ(Dest.ScanLine(3)[2], 7);
    EXPECT_EQ(Dest.Canvas()->Pixel(3, 0), Blue);
    // Copying between two 8-bit bitmaps moves indices, but filling with a colour is refused there.
    EXPECT_THROW(Dest.Canvas()->FillRect(Rect(0, 0, 1, 1)), EInvalidGraphic);
}

// ---- bitmaps

TEST(Bitmap, SetSizeKeepsFormatAndPixelsThatStillFit) {
    auto Bitmap = WhiteBitmap(4, 4, pf16bit);
    Bitmap->Canvas()->Brush().SetColor(Red);
    Bitmap->Canvas()->FillRect(Rect(0, 0, 2, 2));
    // Wider and lower at once: columns 4 and 5 are new, the last row is dropped, and what lies in
    // both sizes keeps its place.
    Bitmap->SetSize(6, 3);
    EXPECT_EQ(Bitmap->PixelFormat(), pf16bit);
    EXPECT_EQ(Bitmap->Width(), 6);
    EXPECT_EQ(Bitmap->Height(), 3);
    EXPECT_EQ(Bitmap->Canvas()->Pixel(1, 1), Red);
    EXPECT_EQ(Bitmap->Canvas()->Pixel(3, 2), clWhite);
    EXPECT_EQ(Bitmap->Canvas()->Pixel(5, 0), clBlack) << "new pixels are zero";
    // Six pixels of two bytes.
    EXPECT_EQ(Bitmap->BytesPerLine(), 12);
    // One side of zero is enough to make the bitmap empty; the format is kept for the next size.
    Bitmap->SetSize(0, 3);
    EXPECT_TRUE(Bitmap->Empty());
    EXPECT_EQ(Bitmap->PixelFormat(), pf16bit);
}

TEST(Bitmap, PixelFormatChangeConvertsThePixels) {
    auto Bitmap = WhiteBitmap(3, 2, pf24bit);
    Bitmap->Canvas()->Brush().SetColor(0x30A0F8);   // survives 5-bit channels exactly
    Bitmap->Canvas()->FillRect(Rect(0, 0, 1, 1));
    // Bytes in a row of three pixels, filled up to a multiple of four: 16-bit needs 6 and takes 8,
    // 24-bit needs 9 and takes 12. The formats follow one another on the same bitmap, so the last
    // one starts from pixels that have been through 15 bits.
    const std::pair<TPixelFormat, int> Formats[] = {{pf32bit, 12}, {pf16bit, 8}, {pf15bit, 8}, {pf24bit, 12}};
    for (const auto& [Format, Bytes] : Formats) {
        Bitmap->SetPixelFormat(Format);
        EXPECT_EQ(Bitmap->BytesPerLine(), Bytes) << Format;
        // Leaves out the low three bits of each channel, which 5-bit channels cannot keep.
        EXPECT_EQ(Bitmap->Canvas()->Pixel(0, 0) & 0xF8F8F8, 0x30A0F8) << Format;
        EXPECT_EQ(Bitmap->Canvas()->Pixel(2, 1), clWhite) << Format;
    }
}

TEST(Bitmap, EightBitPaletteHasAlways256Entries) {
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(Bitmap.Palette().size(), 256u);
    // Two colours are given; the other 254 entries are filled with black, so every possible byte
    // in a row has a colour.
    Bitmap.SetPalette({Red, Blue});
    ASSERT_EQ(Bitmap.Palette().size(), 256u);
    EXPECT_EQ(Bitmap.Palette()[1], Blue);
    EXPECT_EQ(Bitmap.Palette()[2], clBlack);
    Bitmap.SetSize(2, 1);
    // Stores an index, not a colour, which is why the palette set further down changes what Pixel
    // gives though the row is not touched.
    Bitmap.ScanLine(0)[0] = 1;
    EXPECT_EQ(Bitmap.Canvas()->Pixel(0, 0), Blue);
    Bitmap.SetPalette({clWhite, Red});
    EXPECT_EQ(Bitmap.Canvas()->Pixel(0, 0), Red) << "a new palette recolours the pixels";
}

TEST(Bitmap, ScanLineRowsAreTopDownAndBoundsChecked) {
    auto Bitmap = WhiteBitmap(2, 3, pf24bit);
    Bitmap->Canvas()->Brush().SetColor(0x332211);
    Bitmap->Canvas()->FillRect(Rect(1, 2, 2, 3));
    // Row 2 is the bottom one, where the single pixel was painted, so rows count from the top.
    const uint8_t* Row = Bitmap->ScanLine(2);
    // Three bytes to a pixel, so the second pixel starts at byte 3, with blue first: 0x332211 is
    // stored as 33, 22, 11.
    EXPECT_EQ(Row[3], 0x33);   // B, G, R
    EXPECT_EQ(Row[4], 0x22);
    EXPECT_EQ(Row[5], 0x11);
    EXPECT_THROW(Bitmap->ScanLine(3), EInvalidGraphic);
    EXPECT_THROW(Bitmap->ScanLine(-1), EInvalidGraphic);
}

TEST(Bitmap, DrawCopiesAtItsOwnSizeClippedToTheTarget) {
    auto Source = NumberedBitmap(4, 3, pf24bit);
    auto Dest = WhiteBitmap(5, 5, pf32bit);
    // At 2,3 the 4x3 picture would reach 6,6; the 5x5 target leaves columns 2 to 4 and rows 3 and
    // 4. The pixels also pass from 24 to 32 bits on the way and must keep their colours.
    Source->Draw(*Dest->Canvas(), 2, 3);
    for (int Y = 0; Y < 5; ++Y) {
        for (int X = 0; X < 5; ++X) {
            const bool Covered = X >= 2 && Y >= 3;
            const TColor Want = Covered ? Source->Canvas()->Pixel(X - 2, Y - 3) : clWhite;
            EXPECT_EQ(Dest->Canvas()->Pixel(X, Y), Want) << X << "," << Y;
        }
    }
}

}  // namespace

// JPEG pictures: decoding, refusing bad streams quietly, and pictures that hold them.
//
// Fixtures, made with Pillow: jpeg_quad.jpg is 32x16 in four flat blocks (quality 95, no chroma
// subsampling); jpeg_quad_truncated.jpg is its first two thirds; jpeg_quad_corrupt.jpg has a
// Huffman table whose code counts are all 255; jpeg_grey.jpg is an 8x8 one-component picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <unistd.h>

#include "Graphics.h"
#include "Resources.h"

using namespace platform;

namespace {

// Expected colour at one sample point. The centre lies four pixels or more from the block's edges,
// so blurring where blocks meet hardly reaches it.
struct TBlock {
    int X, Y;
    int R, G, B;
};
// The centre of each block and the colour it was drawn in.
constexpr TBlock Blocks[] = {{8, 4, 200, 30, 40}, {24, 4, 20, 60, 220}, {8, 12, 240, 240, 240}, {24, 12, 30, 160, 60}};
// JPEG is lossy, so each channel may differ by up to 6 from the drawn value.
constexpr int Tolerance = 6;

// Pixel is any reader of a coordinate, so the same check serves a decoded picture, a canvas and a
// bitmap. DX and DY say where the picture's top-left corner lies in what is read.
void ExpectBlocks(const std::function<TColor(int, int)>& Pixel, int DX = 0, int DY = 0) {
    for (const TBlock& K : Blocks) {
        const TColor C = Pixel(K.X + DX, K.Y + DY);
        // Red is in the low byte, then green, then blue: the first block, 200, 30, 40, is
        // 0x281EC8. The shift binds tighter than the mask, so no brackets are needed.
        EXPECT_NEAR(C & 0xFF, K.R, Tolerance) << K.X << "," << K.Y;
        EXPECT_NEAR(C >> 8 & 0xFF, K.G, Tolerance) << K.X << "," << K.Y;
        EXPECT_NEAR(C >> 16 & 0xFF, K.B, Tolerance) << K.X << "," << K.Y;
    }
}

TEST(Jpeg, DecodesARealPicture) {
    TJPEGImage Jpeg;
    Jpeg.LoadFromMemory(FindResource("jpeg_quad.jpg"));
    EXPECT_EQ(Jpeg.Width(), 32);
    EXPECT_EQ(Jpeg.Height(), 16);
    ExpectBlocks([&](int X, int Y) { return Jpeg.Pixel(X, Y); });
    // Columns run from 0 to 31, so 32 is the first one outside and reads as -1, which no 24-bit
    // colour equals.
    EXPECT_EQ(Jpeg.Pixel(32, 0), -1);
}

// Runs Step with the process's stderr sent to a file, and gives back what was written there.
String StderrOf(const std::function<void()>& Step) {
    // Text buffered earlier must leave before the switch, or it would be counted as Step's output.
    std::fflush(stderr);
    // mkstemp writes the chosen name over the X's, so this has to be a writable array.
    char Name[] = "/tmp/jpeg_stderr.XXXXXX";
    const int Capture = ::mkstemp(Name);
    const int Saved = ::dup(2);
    ::dup2(Capture, 2);
    // Step must catch its own exceptions, because descriptor 2 is put back only after it returns.
    Step();
    // Flushed while descriptor 2 still leads to the file; later, the text would go to the real
    // stderr and be missed.
    std::fflush(stderr);
    ::dup2(Saved, 2);
    ::close(Saved);
    ::close(Capture);
    std::ifstream In(Name);
    String Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    ::unlink(Name);
    return Text;
}

struct TBadCase {
    const char* Name;
    std::vector<unsigned char> Data;
    const char* MessageStart;
};

TEST(Jpeg, BadStreamsThrowQuietlyAndKeepThePictureHeld) {
    auto Fixture = [](const char* Name) {
        const auto Data = FindResource(Name);
        return std::vector<unsigned char>(Data.begin(), Data.end());
    };
    const TBadCase Cases[] = {
        {"truncated", Fixture("jpeg_quad_truncated.jpg"), "Invalid JPEG image: "},
        {"corrupt", Fixture("jpeg_quad_corrupt.jpg"), "Invalid JPEG image: "},
        {"one component", Fixture("jpeg_grey.jpg"), "Unsupported JPEG image: 1 colour components"},
        {"not a JPEG", {'B', 'M', 0, 0, 0, 0, 0, 0}, "Invalid JPEG image: "},
        {"only the start marker", {0xFF, 0xD8}, "Invalid JPEG image: "},
        {"empty", {}, "Invalid JPEG image: no data"},
    };
    // One good picture is loaded before the loop and shared by all cases, so each failed load has
    // something to spoil.
    TJPEGImage Jpeg;
    Jpeg.LoadFromMemory(FindResource("jpeg_quad.jpg"));
    for (const TBadCase& C : Cases) {
        const String Printed = StderrOf([&] {
            try {
                Jpeg.LoadFromMemory(C.Data);
                ADD_FAILURE() << C.Name << " loaded";
            } catch (const EInvalidGraphic& E) {
                // Searching backwards from position 0 can match only there, which makes this a
                // starts-with test.
                EXPECT_EQ(E.Message().rfind(C.MessageStart, 0), 0u) << C.Name << ": " << E.Message();
                EXPECT_NE(E.Message(), "Invalid JPEG image: ") << C.Name << ": says what is wrong";
            }
        });
        EXPECT_EQ(Printed, "") << C.Name;
        EXPECT_EQ(Jpeg.Width(), 32) << "after " << C.Name;
    }
    ExpectBlocks([&](int X, int Y) { return Jpeg.Pixel(X, Y); });
}

TEST(Jpeg, DrawsAtItsOwnSizeClippedToTheCanvas) {
    TJPEGImage Jpeg;
    Jpeg.LoadFromMemory(FindResource("jpeg_quad.jpg"));
    TBitmap Target;
    Target.SetSize(30, 20);
    Target.Canvas()->Brush().SetColor(clBlack);
    Target.Canvas()->FillRect(Rect(0, 0, 30, 20));
    // The 32x16 picture at (4, 3) would reach column 35, but the canvas ends at 29, so its last
    // six columns are cut off.
    Jpeg.Draw(*Target.Canvas(), 4, 3);
    // The shifted centres are at x 12 and 28 and y 7 and 15, all still on the canvas.
    ExpectBlocks([&](int X, int Y) { return Target.Canvas()->Pixel(X, Y); }, 4, 3);
    // Column 3 and row 2 lie just outside the picture's left and top edges, so they keep the black
    // fill.
    EXPECT_EQ(Target.Canvas()->Pixel(3, 10), clBlack);
    EXPECT_EQ(Target.Canvas()->Pixel(10, 2), clBlack);
}

TEST(Picture, FromResourceAndAsBitmap) {
    TPicture Picture;
    EXPECT_EQ(Picture.Width(), 0);
    Picture.LoadFromResource("jpeg_quad.jpg");
    EXPECT_NE(dynamic_cast<TJPEGImage*>(Picture.Graphic()), nullptr);
    EXPECT_EQ(Picture.Width(), 32);
    EXPECT_EQ(Picture.Height(), 16);
    // Asking for the bitmap changes what the picture holds: the JPEG graphic gives way to a 24-bit
    // bitmap.
    TBitmap* Bitmap = Picture.Bitmap();
    ASSERT_NE(Bitmap, nullptr);
    EXPECT_EQ(Picture.Graphic(), Bitmap) << "the picture now holds the bitmap";
    EXPECT_EQ(Bitmap->PixelFormat(), pf24bit);
    EXPECT_EQ(Bitmap->Width(), 32);
    ExpectBlocks([&](int X, int Y) { return Bitmap->Canvas()->Pixel(X, Y); });
    EXPECT_EQ(Picture.Bitmap(), Bitmap) << "asked again, the same bitmap";
}

TEST(Picture, EmptyPictureGetsAnEmptyBitmap) {
    TPicture Picture;
    TBitmap* Bitmap = Picture.Bitmap();
    ASSERT_NE(Bitmap, nullptr);
    EXPECT_TRUE(Bitmap->Empty());
    EXPECT_EQ(Picture.Graphic(), Bitmap);
}

TEST(Picture, UnknownOrBadResourceThrows) {
    TPicture Picture;
    EXPECT_THROW(Picture.LoadFromResource("no such picture.jpg"), EDescriptionError);
    EXPECT_THROW(Picture.LoadFromResource("jpeg_quad_truncated.jpg"), EInvalidGraphic);
    // Neither failed load leaves a graphic behind in a picture that had none.
    EXPECT_EQ(Picture.Graphic(), nullptr);
}

TEST(Picture, SavesAJpegPictureAsA24BitBitmap) {
    // The process id keeps test runs at the same time apart. The name ends in .jpg, yet the bytes
    // checked below are a bitmap's.
    const auto Name = std::filesystem::temp_directory_path() / ("jpeg_test." + std::to_string(::getpid()) + ".jpg");
    TPicture Picture;
    Picture.LoadFromResource("jpeg_quad.jpg");
    Picture.SaveToFile(Name.string());
    // The file is read back only after the pending saves are finished.
    Picture.WaitForSaves();
    EXPECT_NE(dynamic_cast<TJPEGImage*>(Picture.Graphic()), nullptr) << "saving does not change the picture";
    std::ifstream In(Name, std::ios::binary);
    const std::vector<unsigned char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    In.close();   // Windows removes no file that is open
    std::filesystem::remove(Name);
    // A row takes 32 * 3 = 96 bytes, already a multiple of 4, so there is no padding: 54 header
    // bytes + 1536 = 1590.
    ASSERT_EQ(Bytes.size(), 54u + 32 * 3 * 16);
    EXPECT_EQ(Bytes[0], 'B');
    EXPECT_EQ(Bytes[28], 24) << "bits per pixel";
    // Bottom-left pixel, first in the file: the light grey block, as B, G, R.
    EXPECT_NEAR(Bytes[54], 240, Tolerance);
    EXPECT_NEAR(Bytes[55], 240, Tolerance);
    EXPECT_NEAR(Bytes[56], 240, Tolerance);
}

TEST(Picture, EmptyPictureSavesNothing) {
    const auto Name = std::filesystem::temp_directory_path() / ("jpeg_test.empty." + std::to_string(::getpid()));
    TPicture Picture;
    Picture.SaveToFile(Name.string());
    // Without the wait, a file written late could escape the check below.
    Picture.WaitForSaves();
    EXPECT_FALSE(std::filesystem::exists(Name));
}

}  // namespace

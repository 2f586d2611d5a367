// The screen without an X server (Qt's offscreen platform): no whole-screen context, and
// the display's size taken from Qt.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "Forms.h"
#include "WinApi.h"

using namespace platform;

namespace {

// Where GetDC(0) gives null, releasing that null must return 0, and a canvas holding it must make
// CopyRect throw the fixed message. Screen must still report the size of Qt's primary screen, with
// 24-bit format and an empty palette.
TEST(ScreenOffscreen, HasNoWholeScreenContext) {
    EXPECT_EQ(GetDC(0), nullptr);
    EXPECT_EQ(ReleaseDC(0, nullptr), 0);
}

TEST(ScreenOffscreen, ACopyFromTheScreenFailsAsCanvasDoesNotAllowDrawing) {
    TBitmap Bitmap;
    Bitmap.SetSize(12, 9);
    TCanvas ScreenCanvas;
    ScreenCanvas.SetHandle(GetDC(0));
    try {
        Bitmap.Canvas()->CopyRect(Rect(0, 0, 12, 9), ScreenCanvas, Rect(0, 0, Screen->Width(), Screen->Height()));
        FAIL() << "the copy went through";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Canvas does not allow drawing");
    }
}

TEST(ScreenOffscreen, SizeAndFormatComeFromQt) {
    const QRect Primary = QGuiApplication::primaryScreen()->geometry();
    // Stops the test if Qt reports no width, since comparing zero with zero would prove nothing.
    ASSERT_GT(Primary.width(), 0);
    EXPECT_EQ(Screen->Width(), Primary.width());
    EXPECT_EQ(Screen->Height(), Primary.height());
    EXPECT_EQ(Screen->PixelFormat(), pf24bit);
    EXPECT_TRUE(Screen->Palette().empty());
}

}  // namespace

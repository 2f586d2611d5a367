// Windowless controls on a form's back buffer: paint order and clipping, direct drawing that
// reaches the screen at once, labels and pictures.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include "EventLoop.h"
#include "ExtCtrls.h"
#include "FormWindow.h"
#include "Forms.h"
#include "LayerAccess.h"
#include "PixelConvert.h"
#include "StdCtrls.h"
#include "SurfaceInput.h"
#include "SurfaceView.h"

using namespace platform;

namespace {

// TColor keeps red in the lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue, the reverse of the usual web notation.
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Green = 0x00FF00;
constexpr TColor White = 0xFFFFFF;

// Fills far beyond its own rectangle, so only clipping keeps it inside.
class TFiller : public TGraphicControl {
public:
    TFiller(TComponent* Owner, TColor Fill) : TGraphicControl(Owner), FFill(Fill) {}
    void Paint() override {
        // Counted before the possible throw, so a paint that fails counts as well.
        ++Paints;
        if (PaintFails) throw Exception("paint failed");
        Canvas()->Brush().SetColor(FFill);
        // In the control's own coordinates. For a control at 10,10 this reaches from -90 to 1010
        // on the form, far past its 120x80 client area, so a missing clip would show at every
        // probe point.
        Canvas()->FillRect(Rect(-100, -100, 1000, 1000));
    }
    int Paints = 0;
    bool PaintFails = false;

private:
    TColor FFill;
};

// Gives each test a white 120x80 form of its own. Buffered reads the back buffer as it stands, so
// it shows direct drawing; Rendered first renders what is invalidated, so it shows what Paint
// made; OnScreen needs the form shown and its events processed.
class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetColor(White);
        Form->SetClientWidth(120);
        Form->SetClientHeight(80);
    }
    // Answers any error box a test left open. Form still exists here: the member goes only with
    // the fixture, after TearDown.
    void TearDown() override { surface::AnswerErrorBoxes(); }
    template <class T, class... Args>
    T* Add(int Left, int Top, int Width, int Height, Args&&... More) {
        // The form is both owner and parent. Tests get a plain pointer and never delete it.
        auto* Control = new T(Form.get(), std::forward<Args>(More)...);
        Control->SetParent(Form.get());
        Control->SetBounds(Left, Top, Width, Height);
        return Control;
    }
    void RenderPending() { FormWindowOf(*Form)->RenderPending(); }
    // What the back buffer holds now.
    TColor Buffered(int X, int Y) { return PixelColorAt(surface::Buffer(*Form), X, Y); }
    // What the back buffer holds once every invalidated area is rendered.
    TColor Rendered(int X, int Y) {
        RenderPending();
        return Buffered(X, Y);
    }
    // What the window system was last given for the client area.
    TColor OnScreen(int X, int Y) { return surface::OnScreen(*Form, X, Y); }
    std::unique_ptr<TForm> Form;
};

// ---- Paint order, clipping and direct drawing ---------------------------------------------

// A: 10,10 40x30 (red); B, created later: 30,20 40x30 (blue).
class Painting : public FormFixture {
protected:
    // The base must run first, since Add needs Form. A covers columns 10 to 49 and rows 10 to 39,
    // B columns 30 to 69 and rows 20 to 49, so they overlap in 30 to 49 by 20 to 39.
    void SetUp() override {
        FormFixture::SetUp();
        A = Add<TFiller>(10, 10, 40, 30, Red);
        B = Add<TFiller>(30, 20, 40, 30, Blue);
    }
    TFiller* A = nullptr;
    TFiller* B = nullptr;
};

TEST_F(Painting, LaterControlsLieOnTopAndEachIsClippedToItself) {
    struct Case {
        int X, Y;
        TColor Expected;
        const char* Where;
    };
    // The points sit on both sides of the edges, as right and bottom are exclusive: 10 + 40 makes
    // column 49 A's last and 50 already the form's. Row 19 is the last one above B.
    const Case Cases[] = {
        {5, 5, White, "form only"},          {15, 15, Red, "A only"},        {49, 19, Red, "A's last column"},
        {35, 25, Blue, "overlap: B on top"}, {69, 49, Blue, "B's corner"},   {70, 30, White, "right of B"},
        {20, 40, White, "below A"},          {9, 20, White, "left of A"},    {50, 15, White, "right of A, above B"},
    };
    for (const Case& C : Cases) EXPECT_EQ(Rendered(C.X, C.Y), C.Expected) << C.Where << " at " << C.X << "," << C.Y;
}

TEST_F(Painting, AnInvalidatedAreaRepaintsOnlyTheControlsItTouches) {
    // Takes the first full paint out of the way, so that the counters cleared next see only the
    // small rectangle.
    RenderPending();
    A->Paints = B->Paints = 0;
    // Columns and rows 12 to 16 of the form: inside A, and short of B, which begins at 30,20.
    FormWindowOf(*Form)->Invalidate(Rect(12, 12, 17, 17));
    RenderPending();
    EXPECT_EQ(A->Paints, 1);
    EXPECT_EQ(B->Paints, 0);

    // Hiding has to invalidate the place B held, or its blue would stay in the buffer. 60,45 lay
    // under B alone and falls back to the form, 35,25 to A.
    B->SetVisible(false);
    EXPECT_EQ(Rendered(60, 45), White);
    EXPECT_EQ(Rendered(35, 25), Red) << "A shows where hidden B lay over it";
    EXPECT_EQ(B->Paints, 0);
}

// The flat button draws its pressed look straight from MouseDown: that must be on screen
// before the next event, and a mere expose must not paint it over.
TEST_F(Painting, DirectDrawingReachesTheScreenAtOnceAndSurvivesAnExpose) {
    Form->Show();
    EventLoop().ProcessPending();
    ASSERT_EQ(OnScreen(15, 15), Red);
    // Only a base to compare with: the test does not assume how many paints showing the form took.
    const int PaintsBefore = A->Paints;

    A->Canvas()->Brush().SetColor(Green);
    // Lands on 10 to 19 of the form, so 15,15 turns green while 25,25, also in A, stays red.
    A->Canvas()->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(Buffered(15, 15), Green);
    EXPECT_EQ(OnScreen(15, 15), Green) << "no event processed in between";
    EXPECT_EQ(OnScreen(25, 25), Red);

    // An expose is served from the back buffer without calling Paint, which is why the green
    // survives and the count stands still.
    surface::Expose(*Form);
    EventLoop().ProcessPending();
    EXPECT_EQ(OnScreen(15, 15), Green);
    EXPECT_EQ(A->Paints, PaintsBefore);

    // Invalidate is what gives up direct drawing: A paints itself again and the red returns.
    A->Invalidate();
    EventLoop().ProcessPending();
    EXPECT_EQ(OnScreen(15, 15), Red);
    EXPECT_GT(A->Paints, PaintsBefore);
}

TEST_F(Painting, DirectDrawingIsClippedToTheControl) {
    // Puts A and B into the buffer first; Buffered renders nothing itself, and the check at 29,25
    // needs A's red.
    RenderPending();
    B->Canvas()->Brush().SetColor(Green);
    // On the form this asks for -20,-30 to 230,220, the whole client area and more. Only columns
    // 30 to 69 and rows 20 to 49 may turn green.
    B->Canvas()->FillRect(Rect(-50, -50, 200, 200));
    EXPECT_EQ(Buffered(30, 20), Green);
    EXPECT_EQ(Buffered(69, 49), Green);
    EXPECT_EQ(Buffered(29, 25), Red) << "A's pixels left of B";
    EXPECT_EQ(Buffered(70, 25), White);
    EXPECT_EQ(Buffered(35, 50), White);
}

TEST_F(Painting, AFailingPaintIsReportedAndTheOthersStillPaint) {
    A->PaintFails = true;
    // A lies below B and fails, yet B's blue arrives: one control's exception must not end the
    // round of painting.
    EXPECT_EQ(Rendered(60, 45), Blue);
    // The queue holds the message as thrown, while the box adds a full stop.
    EXPECT_EQ(Application->PendingErrors(), std::deque<String>{"paint failed"});
    EXPECT_EQ(surface::AnswerErrorBoxes(), std::vector<std::string>{"paint failed."});
}

TEST_F(Painting, CanvasWithoutAFormCannotDraw) {
    // With neither owner nor parent there is no form, hence no back buffer for the canvas to draw
    // on.
    TFiller Loose(nullptr, Red);
    EXPECT_THROW(Loose.Canvas()->FillRect(Rect(0, 0, 5, 5)), EInvalidOperation);
}

// ---- Labels --------------------------------------------------------------------------------

class Labels : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // Added before the label, so it lies beneath it, and covers the whole form: red shows
        // wherever the label paints nothing.
        Under = Add<TFiller>(0, 0, 120, 80, Red);
        Label = Add<TLabel>(10, 10, 1, 1);
        Label->Font().SetName("Arial");
        Label->Font().SetHeight(13);
        Label->Font().SetBold(true);
        Label->Font().SetColor(White);
        // Changes made through Font() are followed by this call, once after the last of them, so
        // that the label takes them up.
        Label->FontChanged();
    }
    // Colours found inside the label's rectangle.
    std::set<TColor> ColoursInLabel() {
        RenderPending();
        // Text is drawn without smoothing, so a label holds exactly two colours, background and
        // ink. A blended edge pixel would add a third and fail the comparisons.
        std::set<TColor> Found;
        for (int Y = Label->Top(); Y < Label->Top() + Label->Height(); ++Y)
            for (int X = Label->Left(); X < Label->Left() + Label->Width(); ++X) Found.insert(Buffered(X, Y));
        return Found;
    }
    TFiller* Under = nullptr;
    TLabel* Label = nullptr;
};

TEST_F(Labels, AutoSizeFitsTheCaptionAndFollowsIt) {
    Label->SetCaption("Имя:");
    const int Narrow = Label->Width();
    // The label began as 1x1 and nobody turned AutoSize on, so this also shows that it is on from
    // the start.
    EXPECT_GT(Narrow, 10);
    EXPECT_GE(Label->Height(), 13);
    Label->SetCaption("Имя: и ещё");
    EXPECT_GT(Label->Width(), Narrow);
    const int Tall = Label->Height();
    Label->Font().SetHeight(16);
    Label->FontChanged();
    EXPECT_GT(Label->Height(), Tall);
    Label->SetCaption("");
    EXPECT_GT(Label->Height(), 0) << "an empty caption keeps a line's height";

    // From here the caption no longer moves the edges: 7x5 at 10,10 stays 10,10 to 17,15 however
    // long the text.
    Label->SetAutoSize(false);
    Label->SetBounds(10, 10, 7, 5);
    Label->SetCaption("a much longer caption");
    EXPECT_EQ(Label->BoundsRect(), Rect(10, 10, 17, 15));
}

TEST_F(Labels, TransparentShowsWhatLiesBeneathOpaqueFillsWithItsColour) {
    Label->SetCaption("Формат");
    Label->SetTransparent(true);
    EXPECT_EQ(ColoursInLabel(), (std::set<TColor>{Red, White}));
    Label->SetTransparent(false);
    Label->SetColor(Blue);
    EXPECT_EQ(ColoursInLabel(), (std::set<TColor>{Blue, White}));
}

TEST_F(Labels, ShorterCaptionClearsTheOldText) {
    Label->SetTransparent(true);
    Label->SetCaption("WWWWWWWW");
    // Kept before the caption changes, because AutoSize then shrinks the label. The strip between
    // the new right edge and the old one is no longer the label's, so it comes clean only if the
    // old area is invalidated too.
    const TRect Old = Label->BoundsRect();
    RenderPending();
    Label->SetCaption("i");
    RenderPending();
    for (int Y = Old.Top; Y < Old.Bottom; ++Y)
        for (int X = Label->Left() + Label->Width(); X < Old.Right; ++X) ASSERT_EQ(Buffered(X, Y), Red) << X << "," << Y;
}

// ---- Pictures ------------------------------------------------------------------------------

TEST_F(FormFixture, ImageCanvasCreatesAScreenCompatibleBitmapOfTheControlSize) {
    auto* Image = Add<TImage>(0, 0, 60, 40);
    EXPECT_EQ(Image->Picture()->Graphic(), nullptr);
    // Asking for the canvas is what makes the bitmap; until then the picture has no graphic.
    TCanvas* Canvas = Image->Canvas();
    auto* Bitmap = dynamic_cast<TBitmap*>(Image->Picture()->Graphic());
    ASSERT_NE(Bitmap, nullptr);
    EXPECT_EQ(Bitmap->Width(), 60);
    EXPECT_EQ(Bitmap->Height(), 40);
    EXPECT_EQ(Bitmap->PixelFormat(), Screen->PixelFormat());
    EXPECT_EQ(Image->Canvas(), Canvas) << "the bitmap is made once and kept";
    // Shrinking the control leaves the bitmap at the size it was made with.
    Image->SetBounds(0, 0, 10, 10);
    EXPECT_EQ(Image->Picture()->Width(), 60);
}

TEST_F(FormFixture, ImageFromAResourceSizesItselfAndPaintsAtItsCornerOrCentred) {
    auto* Image = Add<TImage>(10, 10, 80, 50);
    Image->SetPictureResource("jpeg_quad.jpg");
    EXPECT_EQ(Image->BoundsRect(), Rect(10, 10, 90, 60)) << "no AutoSize: the control keeps its size";
    auto* Jpeg = dynamic_cast<TJPEGImage*>(Image->Picture()->Graphic());
    ASSERT_NE(Jpeg, nullptr);

    EXPECT_EQ(Rendered(10, 10), Jpeg->Pixel(0, 0));
    // The picture is 32x16, so 31,15 is its last pixel and column 32 already shows the form.
    EXPECT_EQ(Rendered(10 + 31, 10 + 15), Jpeg->Pixel(31, 15));
    EXPECT_EQ(Rendered(10 + 32, 10 + 5), White) << "drawn at its own size, not stretched";

    Image->SetCenter(true);
    // Half the spare room on each side: (80 - 32) / 2 = 24 gives X = 34, and (50 - 16) / 2 = 17
    // gives Y = 27.
    const int X = 10 + (80 - 32) / 2, Y = 10 + (50 - 16) / 2;
    EXPECT_EQ(Rendered(X, Y), Jpeg->Pixel(0, 0));
    EXPECT_EQ(Rendered(X + 31, Y + 15), Jpeg->Pixel(31, 15));
    EXPECT_EQ(Rendered(X - 1, Y), White);

    // AutoSize keeps the top-left corner and takes the picture's size: 10 + 32 = 42 and 10 + 16 =
    // 26.
    Image->SetAutoSize(true);
    EXPECT_EQ(Image->BoundsRect(), Rect(10, 10, 42, 26));
}

TEST_F(FormFixture, ImageCanvasRefusesAPictureThatIsNoBitmap) {
    auto* Image = Add<TImage>(0, 0, 60, 40);
    Image->SetPictureResource("jpeg_quad.jpg");
    // A JPEG is a graphic but no TBitmap, so the request fails instead of putting a new bitmap in
    // its place.
    EXPECT_THROW(Image->Canvas(), EInvalidOperation);
}

}  // namespace

// The flat button on a form: its raised and pressed looks read back from the form's back
// buffer, and its answers to real mouse events as the layer routes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "ButtonComps.h"
#include "EventLoop.h"
#include "FormWindow.h"
#include "Forms.h"
#include "LayerAccess.h"
#include "StdCtrls.h"
#include "SurfaceInput.h"
#include "SurfaceView.h"
#include "Unit1.h"

using namespace platform;

namespace {

// TColor keeps red in the lowest byte, so RGB(52, 105, 165) is 0x00A56934. The parentheses around
// RGB keep a macro of that name from expanding, so the function is called.
constexpr TColor Face = (RGB)(52, 105, 165);     // the button's own colours
constexpr TColor Raise = (RGB)(138, 162, 215);
constexpr TColor FormColor = 0x00207020;   // in no look of the button
constexpr TColor MarkColor = 0x000000FF;   // drawn by the tests to see whether the button redraws
// The button covers x 20 to 164 and y 30 to 52 of a 200 x 90 client area, which leaves form
// surface on every side for the tests that look or point outside it.
constexpr int ButtonLeft = 20, ButtonTop = 30, W = 145, H = 23;

using TLog = std::vector<std::string>;
using TPoint = std::pair<int, int>;

// Pixels of an area given in the button's coordinates, read from the form's back buffer.
struct TSnapshot {
    // May start at negative coordinates when the snapshot also takes in the form around the
    // button.
    TRect Area;
    std::vector<TColor> Pixels;
    // Pixels lie row by row from the area's top-left corner. For the area (-4, -4, 44, 27), 48
    // wide, the point 0, 0 is at index 4 * 48 + 4 = 196. The point must lie inside Area, as
    // nothing checks it.
    TColor At(int X, int Y) const { return Pixels[size_t((Y - Area.Top) * Area.Width() + (X - Area.Left))]; }
    // Compares the area as well as the pixels, so looks taken at different button sizes are not
    // equal.
    bool operator==(const TSnapshot&) const = default;
};

// Reads through the button's canvas without rendering first, so the result is what has been drawn
// so far. The scan order must match the index computed in At.
TSnapshot Take(TAOLButton* Button, const TRect& Area) {
    TSnapshot S{Area, {}};
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X) S.Pixels.push_back(Button->Canvas()->Pixel(X, Y));
    return S;
}

// Describes the first pixel of Zone whose colour is none of Allowed; empty when all are.
std::string Stray(const TSnapshot& S, const TRect& Zone, std::initializer_list<TColor> Allowed) {
    // Right and bottom are exclusive, and Zone must lie within the snapshot's area. The tests
    // compare the result with an empty string, so the position and colour found appear in the
    // failure message.
    for (int Y = Zone.Top; Y < Zone.Bottom; ++Y)
        for (int X = Zone.Left; X < Zone.Right; ++X)
            if (std::find(Allowed.begin(), Allowed.end(), S.At(X, Y)) == Allowed.end())
                return "pixel " + std::to_string(X) + "," + std::to_string(Y) + " is " + std::to_string(S.At(X, Y));
    return "";
}

// Where the caption's white pixels are.
std::set<TPoint> Ink(const TSnapshot& S) {
    // Counts exact white only. That finds the whole caption, because the raised look is also
    // checked to hold nothing but face colour and white inside the bevel, with no blended edge
    // pixels.
    std::set<TPoint> Points;
    for (int Y = S.Area.Top; Y < S.Area.Bottom; ++Y)
        for (int X = S.Area.Left; X < S.Area.Right; ++X)
            if (S.At(X, Y) == clWhite) Points.insert({X, Y});
    return Points;
}

// The smallest half-open rectangle around the points: a single point 5, 7 gives 5, 7, 6, 8. For an
// empty set the inverted start box comes back unchanged, so its numbers mean nothing then.
TRect BoundingBox(const std::set<TPoint>& Points) {
    TRect Box{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (auto [X, Y] : Points) {
        Box.Left = std::min(Box.Left, X);
        Box.Top = std::min(Box.Top, Y);
        Box.Right = std::max(Box.Right, X + 1);
        Box.Bottom = std::max(Box.Bottom, Y + 1);
    }
    return Box;
}

// Moves every point by the same distance, so a caption drawn pressed can be compared pixel by
// pixel with the raised one.
std::set<TPoint> Shifted(const std::set<TPoint>& Points, int DX, int DY) {
    std::set<TPoint> Result;
    for (auto [X, Y] : Points) Result.insert({X + DX, Y + DY});
    return Result;
}

std::string ButtonText(TMouseButton Button) { return Button == mbLeft ? "L" : Button == mbRight ? "R" : "M"; }

// Checks the outermost pixel on each side, with the corners covered twice. The snapshot must
// contain the area from 0, 0 to Width, Height.
void ExpectFrame(const TSnapshot& S, int Width, int Height) {
    EXPECT_EQ(Stray(S, Rect(0, 0, Width, 1), {clBlack}), "") << "top of the frame";
    EXPECT_EQ(Stray(S, Rect(0, Height - 1, Width, Height), {clBlack}), "") << "bottom of the frame";
    EXPECT_EQ(Stray(S, Rect(0, 0, 1, Height), {clBlack}), "") << "left of the frame";
    EXPECT_EQ(Stray(S, Rect(Width - 1, 0, Width, Height), {clBlack}), "") << "right of the frame";
}

// Fixture with a button on a visible form and handlers that write each event to Log as text, so a
// test compares the order, the mouse button and the coordinates in one step. Raised holds the
// reference look that later looks are compared with. Since Look does not render pending repaints,
// a test that skips RenderPending sees what the button drew by itself.
class FlatButton : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetColor(FormColor);
        Form->SetClientWidth(200);
        Form->SetClientHeight(90);
        // The form is the owner and deletes the button, so the raw pointer is not deleted here and
        // must not outlive Form.
        Button = new TAOLButton(Form.get());
        // Named before it gets a parent, because the button takes its name as its caption when it
        // is placed.
        Button->SetName("Flat1");
        Button->SetParent(Form.get());
        Button->SetBounds(ButtonLeft, ButtonTop, W, H);
        Form->Show();
        // Rendering and event handling finish before the test begins. A repaint still waiting from
        // Show could otherwise come later and wipe out a mark or a look under test.
        RenderPending();
        EventLoop().ProcessPending();
        Button->SetCaption("Снять экран");
        Button->SetOnMouseDown([this](TObject* S, TMouseButton B, TShiftState, int X, int Y) { Record("down", S, B, X, Y); });
        Button->SetOnMouseUp([this](TObject* S, TMouseButton B, TShiftState, int X, int Y) { Record("up", S, B, X, Y); });
        Button->SetOnClick([this](TObject* S) {
            Log.push_back(S == Button ? "click" : "click from another sender");
            // Runs after the click is logged, so a hook that throws still leaves "click" in Log.
            if (OnClickAlso) OnClickAlso();
        });
        // Logged so that an unwanted call shows up: the expected logs hold no "leave" entry.
        Button->SetOnMouseLeave([this](TObject*) { Log.push_back("leave"); });
        // Taken last, once the caption has been drawn and with the button neither pressed nor
        // focused.
        Raised = Look();
    }
    // Application outlives the fixture, and two tests expect exactly one pending error, so an
    // error from one test must not stay for the next.
    void TearDown() override { surface::AnswerErrorBoxes(); }

    // Builds entries such as "down L 72,11". A wrong sender adds words to the entry, which makes
    // the comparison fail.
    void Record(const std::string& What, TObject* Sender, TMouseButton B, int X, int Y) {
        Log.push_back(What + (Sender == Button ? "" : " from another sender") + " " + ButtonText(B) + " " +
                      std::to_string(X) + "," + std::to_string(Y));
    }

    void RenderPending() { FormWindowOf(*Form)->RenderPending(); }
    TSnapshot Look() { return Take(Button, Rect(0, 0, Button->Width(), Button->Height())); }

    // Mouse events at points given in the button's coordinates.
    void Send(surface::TMouse Kind, TPoint At, TMouseButton Which, bool Held) {
        // Adds the button's origin, because the events go to the form: Middle, 72, 11, is sent at
        // 92, 41. Points off the button are allowed, and the layer decides which control receives
        // them.
        surface::Send(*Form, Kind, {ButtonLeft + At.first, ButtonTop + At.second}, Which, Held);
    }
    void Press(TPoint At, TMouseButton Which = mbLeft) { Send(surface::TMouse::Press, At, Which, true); }
    void PressAgain(TPoint At) { Send(surface::TMouse::SecondPressOfDoubleClick, At, mbLeft, true); }
    void Release(TPoint At, TMouseButton Which = mbLeft) { Send(surface::TMouse::Release, At, Which, false); }
    void Drag(TPoint At) { Send(surface::TMouse::Move, At, mbLeft, true); }

    // A small block on the face: it survives only while the button does not redraw.
    void Mark() {
        // The canvas brush keeps this colour afterwards, so the button's own drawing has to set
        // its brush before it fills.
        Button->Canvas()->Brush().SetColor(MarkColor);
        Button->Canvas()->FillRect(Rect(5, 5, 9, 9));
    }
    // Samples a pixel within the block, which covers 5 to 8 in both directions.
    bool Marked() { return Button->Canvas()->Pixel(6, 6) == MarkColor; }

    std::unique_ptr<TForm> Form;
    TAOLButton* Button = nullptr;
    TLog Log;
    std::function<void()> OnClickAlso;
    TSnapshot Raised;
    // Integer halves give 72, 11, the coordinates seen in the expected logs.
    const TPoint Middle{W / 2, H / 2};
    // Gives 72, 33, ten rows below the button's end but still on the form, at y = 63 of 90.
    const TPoint Outside{W / 2, H + 10};
};

TEST(FlatButtonCreate, DefaultsBeforeItIsPlaced) {
    TAOLButton Button(nullptr);
    EXPECT_EQ(Button.Width(), 89);
    EXPECT_EQ(Button.Height(), 23);
    EXPECT_EQ(Button.Caption(), "");
    EXPECT_EQ(Button.Color(), Face);
    EXPECT_EQ(Button.RaiseColor(), Raise);
    EXPECT_TRUE(Button.Enabled());
    EXPECT_TRUE(Button.ShowHint());
    EXPECT_FALSE(Button.ParentShowHint());
    EXPECT_EQ(Button.Canvas()->Brush().Color(), clBlack);
    EXPECT_EQ(Button.Font().Name(), "Arial");
    // 8 * 96 / 72 is 10.67, rounded to 11.
    EXPECT_EQ(Button.Font().Height(), 11) << "8 points at 96 pixels per inch";
    EXPECT_TRUE(Button.Font().Bold());
    EXPECT_EQ(Button.Font().Color(), clWhite);
}

TEST_F(FlatButton, RaisedLookHasBevelShadowFrameAndCentredCaption) {
    const TSnapshot& S = Raised;
    ExpectFrame(S, W, H);
    // The highlight is two pixels wide, in columns 1 and 2, and stops at H - 3 = 20, where the
    // dark edge begins.
    EXPECT_EQ(Stray(S, Rect(1, 1, 3, H - 3), {Raise}), "") << "left highlight band";
    EXPECT_EQ(Stray(S, Rect(1, 1, W - 3, 3), {Raise}), "") << "top highlight band";
    // Columns 142 and 143. Together with rows 20 and 21 at the bottom, they take the corners where
    // highlight and shadow would meet.
    EXPECT_EQ(Stray(S, Rect(W - 3, 1, W - 1, H - 1), {clBlack}), "") << "right dark edge, two columns";
    EXPECT_EQ(Stray(S, Rect(1, H - 3, W - 1, H - 1), {clBlack}), "") << "bottom dark edge, two rows";
    // Inside the bevel only the face and the caption: the dark edge is no wider than two.
    EXPECT_EQ(Stray(S, Rect(3, 3, W - 3, H - 3), {Face, clWhite}), "");

    const std::set<TPoint> Caption = Ink(S);
    // An empty set has no usable bounding box, so the test ends here if no caption was drawn.
    ASSERT_FALSE(Caption.empty());
    const TRect Box = BoundingBox(Caption);
    // Centred by its advance, which ends past the ink by the last letter's bearing: a pixel or
    // two more on the right (GDI's hinted advances are wider than the toolkit's by one).
    EXPECT_LE(std::abs(Box.Left - (W - Box.Right)), 3) << "left and right margins of the caption";
    EXPECT_LE(std::abs(Box.Top - (H - Box.Bottom)), 3) << "top and bottom margins of the caption";
    // The caption's cell as the canvas measures it holds every pixel of it.
    const int TW = Button->Canvas()->TextWidth(Button->Caption());
    // The cell starts at W / 2 - TW / 2 with both halves rounded down: a text 75 wide would run
    // from 72 - 37 = 35 to 110. Writing it as (W - TW) / 2 can differ by a pixel.
    const int TH = Button->Canvas()->TextHeight(Button->Caption());
    EXPECT_GE(Box.Left, W / 2 - TW / 2);
    EXPECT_LE(Box.Right, W / 2 - TW / 2 + TW);
    EXPECT_GE(Box.Top, H / 2 - TH / 2);
    EXPECT_LE(Box.Bottom, H / 2 - TH / 2 + TH);
}

TEST_F(FlatButton, PressedLookHasNoBevelADarkLineAndTheCaptionMovedTwoPixels) {
    Press(Middle);
    const TSnapshot S = Look();
    ExpectFrame(S, W, H);
    // Row 1 is black in the pressed look. From row 2 on, only face and caption are left, where the
    // raised look has its highlight.
    EXPECT_EQ(Stray(S, Rect(1, 1, W - 1, 2), {clBlack}), "") << "dark line under the top";
    EXPECT_EQ(Stray(S, Rect(1, 2, W - 1, H - 1), {Face, clWhite}), "") << "no bevel and no dark edge";
    // Equal sets mean that the whole caption moved by 2, 2, with no pixel lost to clipping and
    // none left at the old place.
    EXPECT_EQ(Ink(S), Shifted(Ink(Raised), 2, 2));
    EXPECT_EQ(Log, (TLog{"down L 72,11"}));
}

TEST_F(FlatButton, LeftClickRaisesDownClickUpInOrderAndEndsRaised) {
    Press(Middle);
    // Released at another point of the button, so the log shows that "up" carries the release
    // position and that the click comes before it.
    Release({30, 5});
    EXPECT_EQ(Log, (TLog{"down L 72,11", "click", "up L 30,5"}));
    EXPECT_EQ(Look(), Raised);
}

TEST_F(FlatButton, DoubleClickClicksOnce) {
    Press(Middle);
    Release(Middle);
    PressAgain(Middle);
    EXPECT_EQ(Ink(Look()), Shifted(Ink(Raised), 2, 2)) << "the second press is drawn pressed";
    Release(Middle);
    // The second press is a real "down" and its release a real "up", but no second click lies
    // between them, so a double click runs the handler once.
    EXPECT_EQ(Log, (TLog{"down L 72,11", "click", "up L 72,11", "down L 72,11", "up L 72,11"}));
    EXPECT_EQ(Look(), Raised);
}

TEST_F(FlatButton, RightAndMiddleButtonsDrawNothingAndRaiseNothing) {
    for (TMouseButton Which : {mbRight, mbMiddle}) {
        SCOPED_TRACE(Which == mbRight ? "right" : "middle");
        // With the block in place, even a redraw to the same raised look would change the
        // snapshot. Without it such a redraw would go unnoticed.
        Mark();
        const TSnapshot Before = Look();
        Press(Middle, Which);
        EXPECT_EQ(Look(), Before);
        Release(Middle, Which);
        EXPECT_EQ(Look(), Before);
        EXPECT_EQ(Log, TLog{});
    }
}

TEST_F(FlatButton, DisabledOnlyRepaintsAndRaisesNothing) {
    Mark();
    Button->SetEnabled(false);
    EXPECT_TRUE(Marked()) << "Enabled is stored without drawing";
    // The cast picks the base control's property. TAOLButton stores its own Enabled, and as the
    // base stays enabled, mouse events still reach the button.
    EXPECT_TRUE(static_cast<TControl*>(Button)->Enabled()) << "the base control stays enabled";

    Press(Middle);
    EXPECT_TRUE(Marked()) << "no pressed look";
    Release(Middle);
    // The look equals Raised only because the block drawn by Mark has been painted over during the
    // release.
    EXPECT_EQ(Look(), Raised) << "the click still repaints";

    Mark();
    Press(Middle);
    // Moving off the button with the left button held counts as leaving it, and that repaint does
    // not depend on the button's own Enabled either.
    Drag(Outside);
    EXPECT_EQ(Look(), Raised) << "mouse leave still repaints";
    Release(Outside);
    EXPECT_EQ(Log, TLog{});
}

TEST_F(FlatButton, DraggingOffRaisesAtOnceAndOnlyAReleaseInsideClicks) {
    struct Case {
        const char* Name;
        // Points visited with the left button held, between the press on Middle and the release.
        std::vector<TPoint> Path;
        TPoint ReleaseAt;
        TLog Expected;
    };
    const Case Cases[] = {
        {"released outside", {Outside}, Outside, {"down L 72,11", "up L 72,33"}},
        {"dragged back on", {Outside, {10, 10}}, {10, 10}, {"down L 72,11", "click", "up L 10,10"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The rows share one button and one log, so each starts with an empty log.
        Log.clear();
        Press(Middle);
        for (TPoint At : C.Path) {
            Drag(At);
            EXPECT_EQ(Look(), Raised) << "raised as soon as the pointer left, and not pressed again on return";
        }
        // When the pointer has come back, the release still clicks although the button is no
        // longer drawn pressed.
        Release(C.ReleaseAt);
        EXPECT_EQ(Log, C.Expected) << "the leave handler is never raised";
        EXPECT_EQ(Look(), Raised);
    }
}

// MouseUp redraws only for 0 < X <= W and 0 < Y <= H.
TEST_F(FlatButton, MouseUpRedrawsOnlyForPointsPastTheLeftAndTopEdges) {
    struct Case {
        int X, Y;
        bool Redraws;
    };
    // The limits are uneven: 0 is refused although it is the first column, and X = W is accepted
    // although the last column is W - 1. The same holds for Y with H.
    const Case Cases[] = {{0, 5, false}, {1, 5, true},  {W, 5, true},  {W + 1, 5, false}, {-3, 5, false},
                          {5, 0, false}, {5, 1, true},  {5, H, true},  {5, H + 1, false}, {W, H, true}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
        Mark();
        // Called directly, without the layer, so points outside the button can be passed and no
        // Click comes first to redraw it.
        Button->MouseUp(mbLeft, 0, C.X, C.Y);
        EXPECT_EQ(!Marked(), C.Redraws);
    }
}

// Through the layer: a release on the left column still clicks, and what OnClick drew stays.
TEST_F(FlatButton, ReleaseOnTheLeftColumnClicksWithoutRedrawingInMouseUp) {
    // The mark is drawn from within the click handler. It can survive because Click redraws the
    // button before calling OnClick, which leaves MouseUp as the one step that may still wipe it.
    OnClickAlso = [this] { Mark(); };
    for (auto [X, Kept] : {std::pair{0, true}, std::pair{1, false}}) {
        SCOPED_TRACE("X = " + std::to_string(X));
        Log.clear();
        Press(Middle);
        Release({X, 10});
        EXPECT_EQ(Log, (TLog{"down L 72,11", "click", "up L " + std::to_string(X) + ",10"}));
        // At X = 0 MouseUp does not redraw and the mark stays. At X = 1 it redraws and the mark is
        // gone.
        EXPECT_EQ(Marked(), Kept);
    }
}

// The first shot leaves the whole form waiting to be re-rendered (its capture picture is new)
// while the button still draws itself raised in MouseUp.
TEST_F(FlatButton, ClickThatLeavesTheFormToRepaintStillEndsExactlyRaised) {
    OnClickAlso = [this] { Form->Invalidate(); };
    Press(Middle);
    Release(Middle);
    EXPECT_EQ(Log, (TLog{"down L 72,11", "click", "up L 72,11"}));
    // Looked at without rendering first, so this is the button's own drawing while the form's
    // repaint is still outstanding.
    const TSnapshot After = Look();
    EXPECT_EQ(Stray(After, Rect(1, 1, W - 3, 3), {Raise}), "") << "top highlight band";
    EXPECT_TRUE(After == Raised) << "pixel for pixel";
}

TEST_F(FlatButton, FailingClickSkipsMouseUpAndLeavesItRaised) {
    OnClickAlso = [] { throw Exception("Cannot create file 1.jpg"); };
    Press(Middle);
    Release(Middle);
    // The exception leaves Click before MouseUp is called, so there is no "up" entry. The raised
    // look was already drawn before the handler ran.
    EXPECT_EQ(Log, (TLog{"down L 72,11", "click"}));
    EXPECT_EQ(Look(), Raised);
    EXPECT_EQ(surface::Captured(*Form), nullptr) << "the capture is let go";
    // Delivered as a mouse event, the exception does not reach the test but ends up in this list.
    // The size check must be fatal, as front() needs an entry.
    ASSERT_EQ(Application->PendingErrors().size(), 1u);
    EXPECT_EQ(Application->PendingErrors().front(), "Cannot create file 1.jpg");
}

TEST_F(FlatButton, WideCaptionIsClippedToTheButton) {
    constexpr int Narrow = 40;
    Button->SetWidth(Narrow);
    // Renders the narrower button first, so the area it gave up on the right shows the form's
    // colour again. The caption set next is then drawn at once, over a clean surroundings.
    RenderPending();
    Button->SetCaption("ШШШШШШШШШШШШ");
    const int Margin = 4;
    // Takes in four pixels on each side, so text running past the button would show as a colour
    // other than the form's.
    const TSnapshot S = Take(Button, Rect(-Margin, -Margin, Narrow + Margin, H + Margin));
    EXPECT_EQ(Stray(S, Rect(-Margin, -Margin, Narrow + Margin, 0), {FormColor}), "") << "above";
    EXPECT_EQ(Stray(S, Rect(-Margin, H, Narrow + Margin, H + Margin), {FormColor}), "") << "below";
    EXPECT_EQ(Stray(S, Rect(-Margin, 0, 0, H), {FormColor}), "") << "left";
    EXPECT_EQ(Stray(S, Rect(Narrow, 0, Narrow + Margin, H), {FormColor}), "") << "right";
    ExpectFrame(Take(Button, Rect(0, 0, Narrow, H)), Narrow, H);
    // Centred and wider than the button, it runs to both inner edges.
    const TRect Box = BoundingBox(Ink(S));
    // Column 0 belongs to the frame, so the ink begins at 1. The right edge is exclusive: 39 means
    // the last inked column is 38, just inside the frame at 39.
    EXPECT_EQ(Box.Left, 1);
    EXPECT_EQ(Box.Right, Narrow - 1);
}

TEST_F(FlatButton, WritersThatDrawDoSoAtOnce) {
    struct Case {
        const char* Name;
        std::function<void(TAOLButton*)> Write;
        bool Draws;
    };
    // The rows build on each other, as colours set earlier stay. Enabled comes after the writers
    // that draw, and the colour checks below read what those left on the canvas.
    const Case Cases[] = {
        {"Caption", [](TAOLButton* B) { B->SetCaption("Другой"); }, true},
        {"Color", [](TAOLButton* B) { B->SetColor(0x00445566); }, true},
        {"RaiseColor", [](TAOLButton* B) { B->SetRaiseColor(0x00CCDDEE); }, true},
        {"Enabled", [](TAOLButton* B) { B->SetEnabled(false); }, false},
        {"OnMouseLeave", [](TAOLButton* B) { B->SetOnMouseLeave([](TObject*) {}); }, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Mark();
        C.Write(Button);
        EXPECT_EQ(!Marked(), C.Draws);
    }
    // The point 139, 11 lies on the face, just left of the dark edge, and 1, 11 lies in the left
    // highlight band, so each shows one of the two colours written.
    EXPECT_EQ(Button->Canvas()->Pixel(W - 6, H / 2), 0x00445566);
    EXPECT_EQ(Button->Canvas()->Pixel(1, H / 2), 0x00CCDDEE);
    // TAOLButton keeps Caption and Color apart from those of the base class. Code that works
    // through a TControl pointer does not see the values set here.
    EXPECT_EQ(static_cast<TControl*>(Button)->Caption(), "") << "the base control's caption is untouched";
    EXPECT_NE(static_cast<TControl*>(Button)->Color(), 0x00445566);
}

TEST_F(FlatButton, PlacedOnAParentItTakesItsNameWithoutDrawing) {
    auto* Other = new TAOLButton(Form.get());
    Other->SetName("Flat2");
    // Placed while it has no parent yet, so its caption is still empty afterwards. Only SetParent
    // hands over the name.
    Other->SetBounds(20, 60, 89, 23);
    EXPECT_EQ(Other->Caption(), "");
    Other->SetParent(Form.get());
    EXPECT_EQ(Other->Caption(), "Flat2");
    // The form has not been rendered since, so any other colour here would have been drawn by
    // SetParent itself.
    EXPECT_EQ(Stray(Take(Other, Rect(0, 0, 89, 23)), Rect(0, 0, 89, 23), {FormColor}), "");
}

// ---- the keyboard

// The button is the only control here that takes Tab.
TEST_F(FlatButton, FormShownWithOnlyTheButtonTakingTabDoesNotFocusIt) {
    EXPECT_FALSE(Button->Focused());
    EXPECT_EQ(Look(), Raised);
}

// A field before the button, holding the keyboard focus as a form starts.
class FlatButtonKeyboard : public FlatButton {
protected:
    void SetUp() override {
        // The base fixture goes first: it creates the form and takes Raised while the button has
        // no focus mark.
        FlatButton::SetUp();
        Field = new TEdit(Form.get());
        Field->SetParent(Form.get());
        Field->SetBounds(20, 60, 100, 21);
        Field->SetFocus();
        EventLoop().ProcessPending();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // the focus in place.
        ASSERT_TRUE(Field->Focused());
    }
    static void Key(surface::TKey Which, bool Repeat = false) { ASSERT_TRUE(surface::PressKey(Which, Repeat)); }
    // The look once what the focus change asked for is rendered.
    TSnapshot Settled() {
        // A change of focus asks for a repaint and does not draw at once, so the snapshot would be
        // out of date without this.
        RenderPending();
        return Look();
    }
    TEdit* Field = nullptr;
};

TEST_F(FlatButtonKeyboard, TabGoesFromTheFieldToTheButtonAndOnRound) {
    Key(surface::TKey::Tab);
    EXPECT_TRUE(Button->Focused());
    Key(surface::TKey::Tab);
    EXPECT_TRUE(Field->Focused()) << "after the last control, the first again";
    // With two stops on the round, forward and back both lead from the field to the button.
    Key(surface::TKey::ShiftTab);
    EXPECT_TRUE(Button->Focused());
}

TEST_F(FlatButtonKeyboard, SpaceOrReturnOnTheButtonClicksOnceAndOtherKeysDoNothing) {
    struct Case {
        const char* Name;
        surface::TKey Code;
        bool Repeat;
        TLog Expected;
    };
    const Case Cases[] = {
        {"Space", surface::TKey::Space, false, {"click"}},
        {"Return", surface::TKey::Return, false, {"click"}},
        {"Enter on the keypad", surface::TKey::KeypadEnter, false, {"click"}},
        {"Space held down, repeating", surface::TKey::Space, true, {}},
        {"a letter", surface::TKey::LetterA, false, {}},
        {"Escape", surface::TKey::Escape, false, {}},
    };
    Key(surface::TKey::Tab);
    ASSERT_TRUE(Button->Focused());
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Log.clear();
        // The repeat flag marks a key event produced by holding the key. Space held down must not
        // fire a row of clicks.
        Key(C.Code, C.Repeat);
        EXPECT_EQ(Log, C.Expected);
        EXPECT_TRUE(Button->Focused());
    }
}

TEST_F(FlatButtonKeyboard, SpaceOnTheFieldDoesNotClick) {
    Key(surface::TKey::Space);
    EXPECT_EQ(Log, TLog{});
}

TEST_F(FlatButtonKeyboard, DisabledButtonTakesTheFocusButSpaceDoesNotClick) {
    // This sets the button's own flag. The base control stays enabled, so Tab still stops at it,
    // and Click is what keeps the handler from running.
    Button->SetEnabled(false);
    Key(surface::TKey::Tab);
    ASSERT_TRUE(Button->Focused());
    Key(surface::TKey::Space);
    EXPECT_EQ(Log, TLog{});
}

TEST_F(FlatButtonKeyboard, FailingClickFromTheKeyboardGoesToTheErrorBox) {
    OnClickAlso = [] { throw Exception("Cannot create file 1.jpg"); };
    Key(surface::TKey::Tab);
    Key(surface::TKey::Return);
    EXPECT_EQ(Log, (TLog{"click"}));
    // An exception from a key press takes the same way as one from the mouse: into the pending
    // errors, not back to the caller.
    ASSERT_EQ(Application->PendingErrors().size(), 1u);
    EXPECT_EQ(Application->PendingErrors().front(), "Cannot create file 1.jpg");
}

// The dotted rectangle inside the border: every other pixel of 3, 3, W-3, H-3 inverted,
// starting at its top-left corner; nothing else differs from the raised look.
void ExpectFocusMark(const TSnapshot& Focused, const TSnapshot& Unfocused) {
    int Dots = 0;
    for (int Y = 0; Y < H; ++Y) {
        for (int X = 0; X < W; ++X) {
            // The outline runs through columns 3 and 141 and rows 3 and 19, one pixel wide.
            const bool OnOutline = ((X == 3 || X == W - 4) && Y >= 3 && Y <= H - 4) ||
                                   ((Y == 3 || Y == H - 4) && X >= 3 && X <= W - 4);
            // Even distance from the corner means a dot: 3, 3 is one, 4, 3 is not, and 141, 3 is
            // again, since 138 is even.
            const bool Dot = OnOutline && (X - 3 + Y - 3) % 2 == 0;
            // Inverts the three colour bytes: the face 0x00A56934 becomes 0x005A96CB.
            const TColor Expected = Dot ? Unfocused.At(X, Y) ^ 0xFFFFFF : Unfocused.At(X, Y);
            if (Focused.At(X, Y) != Expected) {
                ADD_FAILURE() << "pixel " << X << "," << Y;
                // Stops at the first difference, so a wrong mark gives one message and not
                // thousands.
                return;
            }
            Dots += Dot;
        }
    }
    // The outline has 308 pixels, half of them dots: 154, which is more than the width of 145.
    EXPECT_GT(Dots, W);
}

TEST_F(FlatButtonKeyboard, FocusMarkShowsOnlyWhileTheKeyboardFocusIsOnTheButton) {
    Key(surface::TKey::Tab);
    ASSERT_TRUE(Button->Focused());
    ExpectFocusMark(Settled(), Raised);
    Key(surface::TKey::Tab);
    ASSERT_TRUE(Field->Focused());
    EXPECT_TRUE(Settled() == Raised) << "pixel for pixel";
}

// Drawn by the button itself, not only by a repaint: a click redraws it, and so does a press.
TEST_F(FlatButtonKeyboard, FocusMarkStaysThroughTheButtonsOwnDrawing) {
    Key(surface::TKey::Tab);
    // Taken as the reference after rendering, with the mark in it. In this test the name hides the
    // fixture's Marked().
    const TSnapshot Marked = Settled();
    Key(surface::TKey::Space);
    // Look does not render, so the mark seen here was drawn by the button during the click.
    EXPECT_TRUE(Look() == Marked) << "raised again by Click, with the mark";
    Press(Middle);
    const TSnapshot Pressed = Look();
    // In the pressed look this point is plain face, so the dot is the inverted face colour.
    EXPECT_EQ(Pressed.At(3, 3), Face ^ 0xFFFFFF) << "a dot at the corner of the mark";
    EXPECT_EQ(Pressed.At(4, 3), Face);
    Release(Middle);
    EXPECT_TRUE(Look() == Marked);
}

TEST_F(FlatButtonKeyboard, MouseClickLeavesTheFocusInTheFieldAndTheLooksExact) {
    Press(Middle);
    Release(Middle);
    EXPECT_EQ(Log, (TLog{"down L 72,11", "click", "up L 72,11"}));
    // Clicking does not move the keyboard focus, so the button shows no mark afterwards and
    // matches the unfocused reference.
    EXPECT_TRUE(Field->Focused());
    EXPECT_TRUE(Settled() == Raised) << "pixel for pixel";
}

// Another window taking the activation for a while hands the focus back to the button.
TEST_F(FlatButtonKeyboard, WindowComingBackToTheFrontGivesTheButtonItsFocusBack) {
    Key(surface::TKey::Tab);
    ASSERT_TRUE(Button->Focused());
    surface::TOtherWindow Other;
    Other.Show();
    surface::RunUntil([&] { return Other.Active(); });
    // Checks the condition again, as the wait itself reports nothing to the test. Without an
    // active second window the checks below would mean nothing.
    ASSERT_TRUE(Other.Active());
    EXPECT_FALSE(Button->Focused());
    EXPECT_TRUE(Settled() == Raised) << "no mark while the window is in the background";
    Other.Hide();
    Form->Show();
    surface::RunUntil([&] { return Button->Focused(); });
    EXPECT_TRUE(Button->Focused());
    ExpectFocusMark(Settled(), Raised);
}

// Stands in for a form's handler class. It keeps the senders, so a test can tell both that the
// handler ran and for which object.
class TDemoHandlers {
public:
    void Shot(TObject* Sender) { Shots.push_back(Sender); }
    std::vector<TObject*> Shots;
};

// The reader names the button and gives it its parent before its stored properties, so a
// stored caption replaces the name and the drawing writers have a surface to draw on.
TEST(FlatButtonDescription, StoredPropertiesReachTheButtonsOwn) {
    TForm Root(nullptr);
    TDemoHandlers Demo;
    THandlerTable Handlers;
    // Binds the name used in the description to an object and a method; "OnClick = Shot" is
    // resolved through this table.
    Handlers.Add("Shot", &Demo, &TDemoHandlers::Shot);
    TDescriptionReader(&Root, Handlers, "demo.form").Read(R"(object Demo: TForm
  ClientWidth = 200
  ClientHeight = 90
  object NoCaption: TAOLButton
    Left = 10
    Top = 5
  end
  object Stored: TAOLButton
    Left = 10
    Top = 40
    Width = 145
    Height = 23
    Caption = "Снять экран"
    Color = 255
    RaiseColor = clWhite
    Enabled = false
    OnClick = Shot
    ShowHint = true
    ParentShowHint = false
    Font.Name = "Arial"
    Font.Style = [fsBold]
    Font.Color = clNavy
    Font.Height = 13
    Font.Charset = DEFAULT_CHARSET
  end
end
)");
    auto* Unnamed = dynamic_cast<TAOLButton*>(Root.FindComponent("NoCaption"));
    auto* Stored = dynamic_cast<TAOLButton*>(Root.FindComponent("Stored"));
    ASSERT_NE(Unnamed, nullptr);
    ASSERT_NE(Stored, nullptr);
    EXPECT_EQ(Unnamed->Caption(), "NoCaption");
    EXPECT_EQ(Stored->Caption(), "Снять экран");
    // Plain 255 is pure red, the lowest byte of the colour value.
    EXPECT_EQ(Stored->Color(), 255);
    EXPECT_EQ(Stored->RaiseColor(), clWhite);
    EXPECT_FALSE(Stored->Enabled());
    EXPECT_TRUE(static_cast<TControl*>(Stored)->Enabled());
    EXPECT_TRUE(Stored->ShowHint());
    EXPECT_FALSE(Stored->ParentShowHint());
    EXPECT_EQ(Stored->Font().Color(), clNavy);
    EXPECT_EQ(Stored->Font().Height(), 13);
    ASSERT_TRUE(Stored->OnClick());
    // Calls the stored handler directly, which shows that it is bound to Demo even though the
    // button itself is disabled.
    Stored->OnClick()(Stored);
    EXPECT_EQ(Demo.Shots, std::vector<TObject*>{Stored});
    // The point 72, 1 lies in the top highlight band, well above the caption, so white there comes
    // from RaiseColor.
    EXPECT_EQ(Stored->Canvas()->Pixel(W / 2, 1), clWhite) << "drawn with the stored highlight colour";
}

TEST(FlatButtonMainWindow, CaptureButtonSitsBetweenLabel4AndEdit1) {
    auto Main = std::make_unique<TForm1>(nullptr);
    Main->LoadFromDescription();
    TAOLButton* B = Main->AOLButton1;
    ASSERT_NE(B, nullptr);
    // Left 11 and top 144 plus the size 145 x 23 give the right and bottom edges 156 and 167.
    EXPECT_EQ(B->BoundsRect(), Rect(11, 144, 156, 167));
    EXPECT_EQ(B->Caption(), "Снять экран");
    EXPECT_EQ(B->Color(), Face);
    EXPECT_EQ(B->RaiseColor(), Raise);
    EXPECT_TRUE(B->Enabled());
    EXPECT_TRUE(B->OnClick());
    EXPECT_TRUE(B->ShowHint());
    EXPECT_FALSE(B->ParentShowHint());
    EXPECT_EQ(B->Font().Name(), "Arial");
    EXPECT_EQ(B->Font().Height(), 11);
    EXPECT_TRUE(B->Font().Bold());
    EXPECT_EQ(B->Font().Color(), clWhite);
    const std::vector<TControl*>& Order = Main->Controls();
    // Position in the form's list of controls. A control that is not in the list gives the list's
    // size.
    const auto Place = [&](TControl* C) { return std::find(Order.begin(), Order.end(), C) - Order.begin(); };
    // Neighbouring positions, so no other control may come between Label4, the button and Edit1.
    EXPECT_EQ(Place(B), Place(Main->Label4) + 1);
    EXPECT_EQ(Place(Main->Edit1), Place(B) + 1);
}

}  // namespace

// Mouse routing to windowless controls: capture, click marking, double clicks, mouse leave,
// and failures inside the handlers. Real mouse events go to the form's client surface, as the
// back end's window system delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include "Forms.h"
#include "SurfaceInput.h"

using namespace platform;

namespace {

using TLog = std::vector<std::string>;

// A value outside the three named buttons falls through to "?", so an unexpected button shows up
// as a mismatch in the log.
std::string ButtonText(TMouseButton Button) {
    switch (Button) {
        case mbLeft: return "L";
        case mbRight: return "R";
        case mbMiddle: return "M";
    }
    return "?";
}

// The letters come in a fixed order whatever else is set, so one state has one spelling: a left
// press marked double is "[lD]", and an empty state is "[]".
std::string ShiftText(TShiftState Shift) {
    std::string Text;
    if (Shift & ssLeft) Text += "l";
    if (Shift & ssRight) Text += "r";
    if (Shift & ssMiddle) Text += "m";
    if (Shift & ssShift) Text += "S";
    if (Shift & ssCtrl) Text += "C";
    if (Shift & ssDouble) Text += "D";
    return "[" + Text + "]";
}

// Writes every call the layer makes into a shared log, tagged with its name.
class TRecorder : public TGraphicControl {
public:
    // The log is kept by reference and shared by the recorders of a test, which is what makes the
    // order of calls between two controls visible. It must outlive the control.
    TRecorder(TComponent* Owner, TLog& Log, std::string Tag) : TGraphicControl(Owner), FLog(Log), FTag(std::move(Tag)) {}
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        Write("down " + ButtonText(Button) + " " + Point(X, Y) + " " + ShiftText(Shift));
    }
    // The shift state is left out of up and move entries, so these tests say nothing about it
    // there.
    void MouseUp(TMouseButton Button, TShiftState, int X, int Y) override { Write("up " + ButtonText(Button) + " " + Point(X, Y)); }
    void MouseMove(TShiftState, int X, int Y) override { Write("move " + Point(X, Y)); }
    // The entry is written before the throw, so a failing click still appears in the log.
    void Click() override {
        Write("click");
        if (ClickFails) throw Exception("shot failed");
    }
    void CMMouseLeave() override { Write("leave"); }
    bool ClickFails = false;

private:
    // Coordinates are logged as the handler received them, relative to the control: 20,15 on the
    // form is "10,5" for A.
    static std::string Point(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }
    void Write(const std::string& Event) { FLog.push_back(FTag + " " + Event); }
    TLog& FLog;
    std::string FTag;
};

// A at 10,10 size 50x30; B, created later, at 50,20 size 50x40: they overlap in 50..59 x 20..39.
class MouseRouting : public ::testing::Test {
protected:
    // The order of the two Add calls matters: B comes second and so lies above A where they
    // overlap, which the topmost test relies on.
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientWidth(200);
        Form->SetClientHeight(100);
        A = Add("A", 10, 10, 50, 30);
        B = Add("B", 50, 20, 50, 40);
        Form->Show();
    }
    void TearDown() override { surface::AnswerErrorBoxes(); }

    // The form is both owner and parent of the new control. The returned pointer is for access
    // only, and a test that deletes the control must clear its copy.
    TRecorder* Add(const std::string& Tag, int Left, int Top, int Width, int Height) {
        auto* Control = new TRecorder(Form.get(), Log, Tag);
        Control->SetParent(Form.get());
        Control->SetBounds(Left, Top, Width, Height);
        return Control;
    }

    using TAt = surface::TAt;
    using TMouse = surface::TMouse;
    // The last argument says whether the button is down once the event has happened: true for a
    // press, false for a release.
    void Press(TAt At, TMouseButton Button = mbLeft) { surface::Send(*Form, TMouse::Press, At, Button, true); }
    // The second press of a double click.
    void PressAgain(TAt At) { surface::Send(*Form, TMouse::SecondPressOfDoubleClick, At, mbLeft, true); }
    void Release(TAt At, TMouseButton Button = mbLeft) { surface::Send(*Form, TMouse::Release, At, Button, false); }
    // Held: the left button is down.
    void Move(TAt At, bool Held = false) { surface::Send(*Form, TMouse::Move, At, mbLeft, Held); }
    void LeaveSurface() { surface::Leave(*Form); }
    // Compares whole entries, so "A leave" is not found inside a longer one.
    int Count(const std::string& Entry) const { return int(std::count(Log.begin(), Log.end(), Entry)); }

    // Declared before Form so that it is destroyed after it: the recorders hold a reference to
    // this log and go away with the form.
    TLog Log;
    std::unique_ptr<TForm> Form;
    TRecorder* A = nullptr;
    TRecorder* B = nullptr;
};

// A starts at 10,10, so the press at 20,15 arrives as 10,5 and the release at 30,25 as 20,15. The
// click comes between down and up.
TEST_F(MouseRouting, LeftClickGivesDownClickUpInControlCoordinates) {
    Press({20, 15});
    Release({30, 25});
    EXPECT_EQ(Log, (TLog{"A down L 10,5 [l]", "A click", "A up L 20,15"}));
}

// Inside is 0 <= X < W and 0 <= Y < H, taken at the release, relative to the pressed control.
TEST_F(MouseRouting, ReleaseClicksOnlyInsideThePressedControl) {
    struct Case {
        int X, Y;
        bool Clicks;
    };
    // The offsets are relative to A. 49,29 is its last pixel, and 50 and 30 are the first ones
    // beyond. 45,15 is form point 55,25, which B covers, yet it clicks A because the pressed
    // control decides.
    const Case Cases[] = {{0, 0, true},   {49, 29, true},  {0, 15, true},  {50, 10, false},
                          {10, 30, false}, {-1, 10, false}, {10, -1, false}, {45, 15, true}};
    for (const Case& C : Cases) {
        // Entries from the previous release, such as a hover over B, must not run into this case.
        Log.clear();
        Press({20, 15});
        Release({10 + C.X, 10 + C.Y});
        const std::string Up = "A up L " + std::to_string(C.X) + "," + std::to_string(C.Y);
        const TLog Expected = C.Clicks ? TLog{"A down L 10,5 [l]", "A click", Up} : TLog{"A down L 10,5 [l]", Up};
        // Releases outside A also move the hover; only the press, click and up matter here.
        TLog Seen;
        // rfind at position 0 tests for a prefix. An "A move" entry is not filtered, so a stray
        // move to A would still fail the comparison.
        for (const std::string& Entry : Log)
            if (Entry.rfind("A leave", 0) != 0 && Entry.rfind("B", 0) != 0) Seen.push_back(Entry);
        EXPECT_EQ(Seen, Expected) << "release at " << C.X << "," << C.Y;
    }
}

// The second press is told apart by the D in its state. Its release lies inside A and still gives
// no click, so the four events make one click in total.
TEST_F(MouseRouting, SecondPressOfADoubleClickIsNotMarkedAndGivesNoClick) {
    Press({20, 15});
    Release({20, 15});
    PressAgain({20, 15});
    Release({20, 15});
    EXPECT_EQ(Log, (TLog{"A down L 10,5 [l]", "A click", "A up L 10,5", "A down L 10,5 [lD]", "A up L 10,5"}));
}

TEST_F(MouseRouting, OtherButtonsGiveDownAndUpButNoClick) {
    // Each text packs two parts: character 0 is the button letter, and from character 2 on comes
    // the expected shift state, so "R [r]" yields "R" and "[r]".
    const std::pair<TMouseButton, std::string> Cases[] = {{mbRight, "R [r]"}, {mbMiddle, "M [m]"}};
    for (const auto& [Button, Text] : Cases) {
        Log.clear();
        Press({20, 15}, Button);
        Release({20, 15}, Button);
        const std::string Name = Text.substr(0, 1);
        EXPECT_EQ(Log, (TLog{"A down " + Text.substr(0, 1) + " 10,5 " + Text.substr(2), "A up " + Name + " 10,5"}));
    }
}

TEST_F(MouseRouting, PressGoesToTheTopmostVisibleEnabledControl) {
    struct Case {
        const char* Setting;
        bool BVisible, BEnabled;
        TAt At;
        TLog Downs;
    };
    // Form point 55,25 lies in the overlap: it is 5,5 for B and 45,15 for A, so the logged
    // coordinates also prove which control was hit.
    const Case Cases[] = {
        {"B on top", true, true, {55, 25}, {"B down L 5,5 [l]"}},
        {"B hidden", false, true, {55, 25}, {"A down L 45,15 [l]"}},
        {"B disabled", true, false, {55, 25}, {"A down L 45,15 [l]"}},
        {"bare form", true, true, {150, 80}, {}},
    };
    for (const Case& C : Cases) {
        // Both settings are written for each case, because B keeps what the previous case gave it.
        B->SetVisible(C.BVisible);
        B->SetEnabled(C.BEnabled);
        // Cleared after the settings change, so anything logged by hiding or disabling B does not
        // count.
        Log.clear();
        Press(C.At);
        Release(C.At);
        TLog Downs;
        for (const std::string& Entry : Log)
            if (Entry.find(" down ") != std::string::npos) Downs.push_back(Entry);
        EXPECT_EQ(Downs, C.Downs) << C.Setting;
    }
}

// Dragging off leaves once (the capture holds); coming back is silent and the release clicks.
TEST_F(MouseRouting, DragOffAndBackLeavesOnceAndStillClicks) {
    // Moves outside are still given relative to A: 150,80 becomes 140,70. The leave is logged
    // ahead of the first outside move, and the second outside move adds no other.
    Press({20, 15});
    Move({150, 80}, true);
    Move({160, 90}, true);
    Move({25, 15}, true);
    Release({25, 15});
    EXPECT_EQ(Log, (TLog{"A down L 10,5 [l]", "A leave", "A move 140,70", "A move 150,80", "A move 15,5", "A click",
                         "A up L 15,5"}));
}

// The release point is 140,70 for A, well beyond its 50x30, so the up arrives without a click
// before it.
TEST_F(MouseRouting, DragOffAndReleaseOutsideDoesNotClick) {
    Press({20, 15});
    Move({150, 80}, true);
    Release({150, 80});
    EXPECT_EQ(Log, (TLog{"A down L 10,5 [l]", "A leave", "A move 140,70", "A up L 140,70"}));
}

// The captured control keeps the moves and hears it was left, also for a sibling under the
// pointer, which stays silent until the capture ends.
TEST_F(MouseRouting, CapturedControlKeepsTheMovesOverASibling) {
    // Point 80,50 is 30,30 inside B, but while A holds the capture it is logged as A's 70,40.
    Press({20, 15});
    Move({80, 50}, true);
    Release({80, 50});
    EXPECT_EQ(Log, (TLog{"A down L 10,5 [l]", "A leave", "A move 70,40", "A up L 70,40"}));
    Log.clear();
    // The first move after the release reaches B. A gets no second leave, since it already had one
    // during the drag.
    Move({81, 50});
    EXPECT_EQ(Log, (TLog{"B move 31,30"}));
}

// The old control's leave comes before the new control's first move. The second LeaveSurface finds
// no control under the pointer and must add nothing.
TEST_F(MouseRouting, LeavingAControlOrTheSurfaceNotifiesOnce) {
    Move({20, 15});
    Move({25, 15});
    Move({80, 50});   // onto B only
    Move({85, 50});
    LeaveSurface();
    LeaveSurface();
    EXPECT_EQ(Count("A leave"), 1);
    EXPECT_EQ(Count("B leave"), 1);
    EXPECT_EQ(Log, (TLog{"A move 10,5", "A move 15,5", "A leave", "B move 30,30", "B move 35,30", "B leave"}));
}

TEST_F(MouseRouting, FailingClickSkipsMouseUpAndReleasesTheCapture) {
    // The exception ends the release handling after "A click", so no up entry follows, and its
    // message waits in the application's pending errors.
    A->ClickFails = true;
    Press({20, 15});
    Release({20, 15});
    EXPECT_EQ(Log, (TLog{"A down L 10,5 [l]", "A click"}));
    // An assertion, not an expectation, because front() on an empty container is undefined.
    ASSERT_EQ(Application->PendingErrors().size(), 1u);
    EXPECT_EQ(Application->PendingErrors().front(), "shot failed");

    Log.clear();
    // If A still held the capture, this press would go to A. Instead A hears it was left and B
    // gets a complete click.
    Press({80, 50});
    Release({80, 50});
    EXPECT_EQ(Log, (TLog{"A leave", "B down L 30,30 [l]", "B click", "B up L 30,30"}));

    // The pending message has no full stop, while the box text ends in one.
    const std::vector<std::string> Boxes = surface::AnswerErrorBoxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "shot failed.");
}

// The control is deleted while it holds the capture. The later events fall on the bare form, so
// the log must stay at the one entry written before.
TEST_F(MouseRouting, DestroyedControlIsForgottenMidCapture) {
    Press({20, 15});
    delete A;
    // Keeps the fixture from holding a dangling pointer.
    A = nullptr;
    Move({150, 80}, true);
    Release({150, 80});
    EXPECT_EQ(Log, (TLog{"A down L 10,5 [l]"}));
}

}  // namespace

// Windowed controls: edits, buttons and the up-down spinner as native widgets inside a form's
// client surface, driven with real key and click events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include "Buttons.h"
#include "ComCtrls.h"
#include "EventLoop.h"
#include "FieldView.h"
#include "Forms.h"
#include "FrameView.h"
#include "StdCtrls.h"
#include "SurfaceInput.h"
#include "SurfaceView.h"

using namespace platform;

namespace {

// Puts edits, labels, buttons and a spinner on a 200 by 100 form and compares what the control
// objects report with what the native widgets show. Tests create controls through Add, drive them
// through the field and frame helpers, and then read both sides. Pasting has its own fixture that
// logs the text at each change, and Spinner extends this one with an edit and its up-down. Tests
// that need focus or pixels show the form and process pending events first.
class Windowed : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientWidth(200);
        Form->SetClientHeight(100);
    }
    // GoogleTest calls this before it destroys the fixture, so Form and its controls still exist
    // here, also after a failed assertion.
    void TearDown() override { surface::AnswerErrorBoxes(); }
    template <class T>
    T* Add(int Left, int Top, int Width, int Height) {
        // The form is passed as constructor argument and set as parent, and the tests do not
        // delete the control. The parent is set before the bounds, which are relative to the
        // form's client area.
        auto* Control = new T(Form.get());
        Control->SetParent(Form.get());
        Control->SetBounds(Left, Top, Width, Height);
        return Control;
    }
    std::unique_ptr<TForm> Form;
};

TEST_F(Windowed, EditIsAChildOfTheSurfaceAtItsBounds) {
    auto* Edit = Add<TEdit>(10, 32, 145, 21);
    EXPECT_TRUE(field::OnClientArea(*Edit, *Form));
    // Rect takes edges, not sizes: 10 + 145 = 155 and 32 + 21 = 53.
    EXPECT_EQ(field::Bounds(*Edit), Rect(10, 32, 155, 53));
    Edit->SetBounds(20, 40, 50, 21);
    EXPECT_EQ(field::Bounds(*Edit), Rect(20, 40, 70, 61));
    Form->Show();
    EXPECT_TRUE(field::Shown(*Edit));
    Edit->SetVisible(false);
    EXPECT_FALSE(field::Shown(*Edit));
    Edit->SetEnabled(false);
    EXPECT_FALSE(field::Enabled(*Edit));
}

TEST_F(Windowed, EditTakesTypedCyrillicAndReportsEachChange) {
    auto* Edit = Add<TEdit>(10, 10, 100, 21);
    int Changes = 0;
    Edit->SetOnChange([&](TObject* Sender) {
        EXPECT_EQ(Sender, Edit);
        ++Changes;
    });
    Form->Show();
    field::Type(*Edit, "Привет");
    EXPECT_EQ(Edit->Text(), "Привет");
    // One report for each of the six letters, though they take twelve bytes in UTF-8.
    EXPECT_EQ(Changes, 6);
    Edit->SetText(".jpg");
    EXPECT_EQ(Edit->Text(), ".jpg");
    // Setting the text from code reports too, once for the whole replacement.
    EXPECT_EQ(Changes, 7);
}

// A paste through the clipboard: what it leaves in the field, where the cursor ends up, and
// the text each change reported.
struct TPasteCase {
    const char* Name;
    // std::string rather than a C string, so that a text can carry a NUL inside.
    std::string Before;
    // Both cursor positions count characters, not bytes: the pasted "Снимок .bmp" has 11, so a
    // cursor at 1 ends at 12.
    int Cursor, SelectionLength;
    std::string Clipboard;
    std::string After;
    int CursorAfter;
};

class Pasting : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientWidth(200);
        Form->SetClientHeight(100);
        Edit = new TEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 100, 21);
        Edit->SetOnChange([this](TObject*) { Reported.push_back(Edit->Text()); });
        Form->Show();
    }
    void TearDown() override { surface::AnswerErrorBoxes(); }
    void Check(const TPasteCase& C) {
        Edit->SetText(C.Before);
        field::Select(*Edit, C.Cursor, C.SelectionLength);
        // SetText has already reported the starting text; clearing the log here leaves just the
        // changes made by the paste.
        Reported.clear();
        field::Paste(*Edit, C.Clipboard);
        EXPECT_EQ(field::Text(*Edit), C.After) << C.Name;
        EXPECT_EQ(field::Cursor(*Edit), C.CursorAfter) << C.Name;
        // The length 5 is given because the set itself contains a NUL, where a plain C string
        // would end. Looking at each report catches a control character that was in the field for
        // a moment and then removed.
        for (const String& Text : Reported) EXPECT_EQ(Text.find_first_of(String("\r\n\t\x1b\0", 5)), String::npos) << C.Name;
    }
    std::unique_ptr<TForm> Form;
    TEdit* Edit = nullptr;
    std::vector<String> Reported;
};

TEST_F(Pasting, KeepsTheTextBeforeItsFirstLineBreakAndNoControlCharacter) {
    // In the third case the selection "bc" gives way to "x", the part before the CR, so "abcd"
    // becomes "axd" with the cursor at 2. With "aaa" the text cannot show where the letter went
    // in, so the cursor has to. The literals are split after \x1b because a following c would be
    // read as one more hexadecimal digit.
    const TPasteCase Cases[] = {
        {"line break", ".jpg", 4, 0, "a\nb", ".jpga", 5},
        {"CR LF, into the middle", "12", 1, 0, "a\r\nb", "1a2", 2},
        {"CR alone, over a selection", "abcd", 1, 2, "x\ry", "axd", 2},
        {"leading break: nothing", "ab", 1, 0, "\nzz", "ab", 1},
        {"others dropped", "", 0, 0, "a\tb\x1b" "c\x7f" "d\u0085" "e", "abcde", 5},
        {"repeated letters around the cursor", "aa", 0, 0, "a\n", "aaa", 1},
        {"plain text unchanged", "0", 1, 0, "Снимок .bmp", "0Снимок .bmp", 12},
    };
    for (const TPasteCase& C : Cases) Check(C);
}

// The clipboard text of Windows ends at its first NUL: one inside cannot be pasted there.
TEST_F(Pasting, DropsANulInsideTheClipboardText) {
    Check({"NUL dropped", "", 0, 0, std::string("a\0b", 3), "ab", 2});
}

// Typing, setting the text and editing still work as before; nothing set from code lets a
// control character in either.
TEST_F(Windowed, FilteringLeavesOrdinaryEditingAlone) {
    auto* Edit = Add<TEdit>(10, 10, 100, 21);
    Form->Show();
    Edit->SetText("123");
    field::Select(*Edit, 1, 0);
    field::Type(*Edit, "aa");
    EXPECT_EQ(Edit->Text(), "1aa23");
    field::Key(*Edit, field::TEditKey::Backspace);
    EXPECT_EQ(Edit->Text(), "1a23");
    // Undo takes back the Backspace alone, not the typing before it.
    field::Undo(*Edit);
    EXPECT_EQ(Edit->Text(), "1aa23");
    // The NUL is dropped and the line break ends the text, so "z" is lost while "y" stays.
    Edit->SetText(String("x\0y\nz", 5));
    EXPECT_EQ(Edit->Text(), "xy");
}

// A windowless control created later and lying under the edit does not cover it.
TEST_F(Windowed, WindowedControlsLieAboveWindowlessOnes) {
    auto* Edit = Add<TEdit>(10, 10, 100, 21);
    auto* Label = Add<TLabel>(0, 0, 0, 0);
    Label->SetAutoSize(false);
    Label->SetTransparent(false);
    Label->SetColor(0x0000FF);
    Label->SetBounds(0, 0, 200, 100);
    Form->Show();
    EventLoop().ProcessPending();
    // This point is inside the label but outside the edit, which proves that the label was painted
    // before the next check relies on it.
    EXPECT_EQ(surface::OnScreen(*Form, 150, 60), 0x0000FF);
    const TRect InEdit = field::Bounds(*Edit);
    EXPECT_NE(surface::OnScreen(*Form, InEdit.Left + 50, InEdit.Top + 10), 0x0000FF);
}

TEST_F(Windowed, ControlsWithoutTheirOwnFontFollowTheForm) {
    Form->Font().SetName("Arial");
    Form->Font().SetHeight(15);
    // Plain is created after this and starts with the form's font; the later change has to reach
    // it as an existing control.
    Form->FontChanged();
    auto* Plain = Add<TEdit>(10, 10, 100, 21);
    auto* Own = Add<TEdit>(10, 40, 100, 21);
    Own->Font().SetHeight(20);
    Own->FontChanged();
    EXPECT_EQ(Plain->Font().Height(), 15);
    EXPECT_EQ(field::FontHeight(*Plain), 15);

    Form->Font().SetHeight(12);
    Form->Font().SetBold(true);
    Form->FontChanged();
    EXPECT_EQ(Plain->Font().Height(), 12);
    EXPECT_TRUE(field::FontBold(*Plain));
    EXPECT_EQ(Own->Font().Height(), 20) << "a control that set its font keeps it";
    // Setting its height detached the whole font, so the form's bold does not get through either.
    EXPECT_FALSE(Own->Font().Bold());
}

TEST_F(Windowed, ButtonShowsItsCaptionAndFontAndClicksThroughTheDispatchPoint) {
    auto* Button = Add<TBitBtn>(11, 192, 145, 25);
    Button->SetCaption("Снять");
    Button->Font().SetName("Arial");
    Button->Font().SetHeight(13);
    Button->Font().SetBold(true);
    Button->Font().SetColor(clNavy);
    Button->FontChanged();
    EXPECT_EQ(field::Caption(*Button), "Снять");
    EXPECT_EQ(field::FontHeight(*Button), 13);
    EXPECT_TRUE(field::FontBold(*Button));

    int Clicks = 0;
    Button->SetOnClick([&](TObject*) {
        ++Clicks;
        // The exception must not leave the click: its message is queued in PendingErrors, where
        // the test expects exactly this one.
        throw EConvertError("'x' is not a valid integer value");
    });
    frame::Click(*Button);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Application->PendingErrors(), std::deque<String>{"'x' is not a valid integer value"});
}

TEST_F(Windowed, TabOrderDecidesTheFocusChainAndTheFirstFocus) {
    auto* Edit1 = Add<TEdit>(10, 10, 100, 21);
    auto* Edit2 = Add<TEdit>(10, 40, 100, 21);
    auto* Edit3 = Add<TEdit>(10, 70, 100, 21);
    EXPECT_EQ(Edit1->TabOrder(), 0) << "new windowed controls go last";
    EXPECT_EQ(Edit3->TabOrder(), 2);
    Edit3->SetTabOrder(0);
    Edit1->SetTabOrder(1);
    Edit2->SetTabOrder(2);
    EXPECT_TRUE(field::FollowedBy(*Edit3, *Edit1));
    EXPECT_TRUE(field::FollowedBy(*Edit1, *Edit2));

    Form->Show();
    EventLoop().ProcessPending();
    EXPECT_TRUE(Edit3->Focused());
    EXPECT_FALSE(Edit1->Focused());
}

// ---- The spinner ---------------------------------------------------------------------------

class Spinner : public Windowed {
protected:
    void SetUp() override {
        // The base set-up comes first because Add needs the form.
        Windowed::SetUp();
        Edit = Add<TEdit>(16, 48, 153, 21);
        UpDown = Add<TUpDown>(0, 0, 16, 30);
        UpDown->SetMin(0);
        UpDown->SetMax(100);
        UpDown->SetAssociate(Edit);
    }
    TEdit* Edit = nullptr;
    TUpDown* UpDown = nullptr;
};

TEST_F(Spinner, SitsAgainstTheEditsRightEdgeAndShowsItsPosition) {
    // The spinner gives up its own place and height for the edit's: left is 16 + 153 = 169, and
    // its width of 16 is kept, giving 185.
    EXPECT_EQ(UpDown->BoundsRect(), Rect(169, 48, 185, 69));
    EXPECT_EQ(Edit->Text(), "0");
    UpDown->SetPosition(42);
    EXPECT_EQ(Edit->Text(), "42");
    UpDown->SetPosition(500);
    EXPECT_EQ(Edit->Text(), "100") << "a position is kept within Min and Max";
}

// Each step starts from what the edit shows, typed text included.
TEST_F(Spinner, StepsFromTheEditsNumberWithinTheLimits) {
    struct Case {
        const char* Shown;
        int Direction;
        bool Wrap;
        int Increment;
        const char* Expected;
    };
    // The shown number is brought within the limits before the step: "500" counts as 100 and gives
    // 99, "-7" counts as 0 and gives 1. The result is limited again, so 95 + 10 gives 100.
    const Case Cases[] = {
        {"5", +1, false, 1, "6"},     {"5", -1, false, 1, "4"},     {"100", +1, false, 1, "100"},
        {"0", -1, false, 1, "0"},     {"100", +1, true, 1, "0"},    {"0", -1, true, 1, "100"},
        {"$10", +1, false, 1, "17"},  {"500", -1, false, 1, "99"},  {"-7", +1, false, 1, "1"},
        {"95", +1, false, 10, "100"}, {"abc", +1, false, 1, "31"}, {"", -1, false, 1, "29"},
    };
    for (const Case& C : Cases) {
        UpDown->SetWrap(C.Wrap);
        UpDown->SetIncrement(C.Increment);
        // Must come before SetText, because setting the position also rewrites the edit's text.
        UpDown->SetPosition(30);   // what a step falls back on when the edit holds no number
        Edit->SetText(C.Shown);
        UpDown->Step(C.Direction);
        EXPECT_EQ(Edit->Text(), C.Expected) << "'" << C.Shown << "' stepped " << C.Direction;
        EXPECT_EQ(IntToStr(UpDown->Position()), C.Expected);
    }
}

TEST_F(Spinner, ArrowKeysInTheEditAndTheArrowButtonsStep) {
    Edit->SetText("10");
    field::Key(*Edit, field::TEditKey::Up);
    EXPECT_EQ(Edit->Text(), "11");
    field::Key(*Edit, field::TEditKey::Down);
    field::Key(*Edit, field::TEditKey::Down);
    EXPECT_EQ(Edit->Text(), "9");

    UpDown->SetArrowKeys(false);
    field::Key(*Edit, field::TEditKey::Up);
    EXPECT_EQ(Edit->Text(), "9");

    EXPECT_TRUE(field::ArrowsRepeat(*UpDown)) << "holding an arrow repeats";
    for (const bool Up : {true, false}) {
        // Read anew on each pass, since the up click has already moved the number from 9 to 10.
        // The buttons must work although the arrow keys are off.
        const String Before = Edit->Text();
        field::ClickArrow(*UpDown, Up);
        EXPECT_EQ(StrToInt(Edit->Text()) - StrToInt(Before), Up ? 1 : -1) << (Up ? "up" : "down");
    }
}

}  // namespace

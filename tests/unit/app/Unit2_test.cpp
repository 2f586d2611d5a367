// The settings window as its description builds it, and the main window's command that
// shows it.
#include <gtest/gtest.h>

#include "Unit1.h"
#include "Unit2.h"

using namespace platform;

namespace {

// Fixture whose two windows are created once for the whole suite through Application and then
// shared, unlike a form rebuilt for each test. Text in Form2's field, the interval of Form1's
// timer and the window's visibility therefore carry over between tests. SetUp resets visibility
// alone, so a test that depends on the field or the period first writes the field itself. Typing,
// the spinner and the menu command are all checked by their effect on these two forms.
class SettingsWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Form1 goes first because the first form created this way becomes the application's main
        // form, which a test below checks.
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        // Recorded at once, since later tests show the window and SetUp closes it, after which its
        // first state could no longer be told.
        HiddenAfterCreation = !Form2->Visible();
    }
    void SetUp() override {
        // The test of the menu command leaves the window open, so it is closed here to give the
        // next test a hidden one.
        if (Form2->Visible()) Form2->Close();
    }
    static bool HiddenAfterCreation;
};
// Starts as false, so the check fails unless SetUpTestSuite really saw a hidden window.
bool SettingsWindow::HiddenAfterCreation = false;

TEST_F(SettingsWindow, IsCreatedHiddenWithTheClientAreaOfItsControlNotOfItsPicture) {
    EXPECT_TRUE(HiddenAfterCreation);
    EXPECT_EQ(Application->MainForm(), Form1);
    // The picture is larger than its control; the form fits the control.
    EXPECT_EQ(Form2->Image1->Picture()->Width(), 230);
    EXPECT_EQ(Form2->Image1->Picture()->Height(), 150);
    // 201 x 105 is smaller than the 230 x 150 picture in both directions, so a form fitted to the
    // picture would fail both checks.
    EXPECT_EQ(Form2->ClientWidth(), 201);
    EXPECT_EQ(Form2->ClientHeight(), 105);
}

TEST_F(SettingsWindow, SpinnerStepsFromTheFieldsNumberAndStopsAtItsLimits) {
    struct Case {
        const char* Typed;
        int Direction;
        int Steps;
        const char* Expected;
    };
    // "99" with four steps up reaches 100 on the first step and stays there for the other three.
    // "2" with five steps down reaches 0 on the second.
    const Case Cases[] = {
        {"0", +1, 1, "1"},    {"42", +1, 3, "45"}, {"99", +1, 4, "100"},
        {"100", -1, 1, "99"}, {"2", -1, 5, "0"},   {"0", -1, 1, "0"},
    };
    for (const Case& C : Cases) {
        Form2->Edit1->SetText(C.Typed);
        for (int i = 0; i < C.Steps; ++i) Form2->UpDown1->Step(C.Direction);
        EXPECT_EQ(Form2->Edit1->Text(), C.Expected) << C.Typed << " stepped " << C.Steps << " x " << C.Direction;
        // Position has to agree with the field after the steps, so the two cannot drift apart.
        EXPECT_EQ(IntToStr(Form2->UpDown1->Position()), C.Expected) << C.Typed;
    }
}

// Each row follows one of another period, so a field that kept the last good period, or
// read the text only once, shows.
TEST_F(SettingsWindow, FieldSetsTheSeriesPeriodInWholeSecondsOtherTextKeepsTheStandard) {
    // Sets a known start, because the field and the timer still hold what an earlier test left.
    // The text "0" selects the standard 2000 ms.
    Form2->Edit1->SetText("0");
    EXPECT_EQ(Form1->Timer1->Interval(), 2000);
    struct Case {
        const char* Typed;
        int Interval;
    };
    // Whole numbers from 1 to 100 give that many seconds, so "60" gives 60000 ms. "0", "-5", "101"
    // and "500" are numbers outside the range and fall back to 2000. A leading space is accepted,
    // and "$A" is read as hexadecimal 10, giving 10000, while "1.5" and "5 s" are not whole
    // numbers.
    const Case Cases[] = {
        {"1", 1000},   {"0", 2000},    {"3", 3000},   {"", 2000},    {"100", 100000},
        {"abc", 2000}, {"1", 1000},    {"-5", 2000},  {"7", 7000},   {"101", 2000},
        {"60", 60000}, {"500", 2000},  {" 9", 9000},  {"1.5", 2000}, {"$A", 10000},
        {"5 s", 2000},
    };
    for (const Case& C : Cases) {
        Form2->Edit1->SetText(C.Typed);
        EXPECT_EQ(Form1->Timer1->Interval(), C.Interval) << '"' << C.Typed << '"';
    }
    EXPECT_FALSE(Form1->Timer1->Enabled()) << "a change does not start the series";
    EXPECT_TRUE(Application->PendingErrors().empty()) << "other text is no failure";
}

TEST_F(SettingsWindow, SpinnerSetsThePeriodAsTypingDoes) {
    Form2->Edit1->SetText("0");
    // A step writes the new number into the field, and the period follows from there: 0 to 1 gives
    // 1000 ms, two more steps give 3000.
    Form2->UpDown1->Step(+1);
    EXPECT_EQ(Form1->Timer1->Interval(), 1000);
    Form2->UpDown1->Step(+1);
    Form2->UpDown1->Step(+1);
    EXPECT_EQ(Form1->Timer1->Interval(), 3000);
    Form2->UpDown1->Step(-1);
    Form2->UpDown1->Step(-1);
    EXPECT_EQ(Form1->Timer1->Interval(), 1000);
    Form2->UpDown1->Step(-1);   // back to 0, the standard period
    EXPECT_EQ(Form1->Timer1->Interval(), 2000);
}

TEST_F(SettingsWindow, CommandIsATopLevelEntryAfterFileWithoutSubmenu) {
    const std::vector<TMenuItem*> Expected = {Form1->N1, Form1->N5};
    // MainMenu1->Items() is the invisible root item, and its own Items() are the entries of the
    // menu bar.
    EXPECT_EQ(Form1->MainMenu1->Items()->Items(), Expected);
    EXPECT_EQ(Form1->N5->Caption(), "Настройка");
    EXPECT_TRUE(Form1->N5->Items().empty());
}

TEST_F(SettingsWindow, CommandShowsItAndCloseOnlyHidesItKeepingTheValue) {
    Form1->N5->Click();
    EXPECT_TRUE(Form2->Visible());
    // A second click while the window is open must leave it open, so the command shows and does
    // not toggle.
    Form1->N5->Click();
    EXPECT_TRUE(Form2->Visible());

    Form2->Edit1->SetText("42");
    Form2->Close();
    EXPECT_FALSE(Form2->Visible());
    // Closing the settings window must not end the program, since it is not the main form.
    EXPECT_FALSE(Application->Terminated());

    Form1->N5->Click();
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->Edit1->Text(), "42");
    // Stepping after reopening goes from 42 to 43, which shows that the spinner still works from
    // the kept text.
    Form2->UpDown1->Step(+1);
    EXPECT_EQ(Form2->Edit1->Text(), "43");
    EXPECT_TRUE(Application->PendingErrors().empty());
}

}  // namespace

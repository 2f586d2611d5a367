// The main window as its description builds it, its menu and timer handlers, and the shot's
// behaviour where no screen can be had (the offscreen platform has none).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "Unit1.h"

using namespace platform;

namespace {

// Fixture that gives each test its own TForm1, built by SetUp and filled by LoadFromDescription,
// so a timer started or a caption changed in one test cannot reach the next. Some tests read the
// loaded properties and compare them with literals, others work the menu items and the shot
// through the same entry points as a user or the timer. The Application object is shared between
// the tests, so a check for no pending errors also needs the earlier tests to have left none
// behind.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm1>(nullptr);
        Form->LoadFromDescription();
    }
    std::unique_ptr<TForm1> Form;
};

// One expected control, in the form's client coordinates. Width and Height are sizes, which the
// test turns into the right and bottom edges that BoundsRect reports.
struct ControlLayout {
    const char* Name;
    int Left, Top, Width, Height;
    bool Visible;
};

TEST_F(MainFormTest, ControlsSitWhereTheLayoutPutsThem) {
    const ControlLayout Expected[] = {
        {"Image1", 0, 0, 1200, 900, false}, {"Image2", 0, 0, 170, 230, true},
        {"Edit1", 11, 32, 145, 21, true},   {"Edit2", 11, 88, 145, 21, true},
        {"BitBtn1", 11, 192, 145, 25, false},
    };
    for (const ControlLayout& E : Expected) {
        SCOPED_TRACE(E.Name);
        // The cast gives null both when no component has that name and when the component found is
        // not a control, so the assertion below covers both cases. It ends the whole test, not
        // just this row.
        auto* Control = dynamic_cast<TControl*>(Form->FindComponent(E.Name));
        ASSERT_NE(Control, nullptr);
        // Right and bottom are one past the last pixel: Edit1 at 11, 32 with size 145 x 21 gives
        // Rect(11, 32, 156, 53).
        EXPECT_EQ(Control->BoundsRect(), Rect(E.Left, E.Top, E.Left + E.Width, E.Top + E.Height));
        EXPECT_EQ(Control->Visible(), E.Visible);
    }
    // Only the background counts for the fitted size: the hidden capture picture does not.
    EXPECT_EQ(Form->ClientWidth(), 170);
    // The lowest other row of the table, the hidden BitBtn1, ends at 192 + 25 = 217, so 230 can
    // come from Image2 but not from the controls lying over it.
    EXPECT_EQ(Form->ClientHeight(), 230);
}

TEST_F(MainFormTest, WindowPropertiesFromTheDescription) {
    EXPECT_EQ(Form->Caption(), "Скриншот");
    // Compares the whole set, so an additional minimize or maximize icon fails as much as a
    // missing system menu.
    EXPECT_EQ(Form->BorderIcons(), TBorderIcons(biSystemMenu));
    EXPECT_EQ(Form->Position(), poScreenCenter);
    EXPECT_TRUE(Form->AutoSize());
    EXPECT_EQ(Form->Color(), clGradientActiveCaption);
    EXPECT_EQ(Form->Font().Name(), "MS Sans Serif");
    EXPECT_EQ(Form->Font().Height(), 11);
    // Compares pointers: the form must use the very menu object that its MainMenu1 member points
    // to.
    EXPECT_EQ(Form->Menu(), Form->MainMenu1);
}

// What differs from label to label. The properties that all four share are checked against
// constants in the loop.
struct LabelLook {
    const char* Name;
    int Left, Top;
    const char* Caption;
    int FontHeight;
};

TEST_F(MainFormTest, LabelsAreTransparentBoldWhiteArial) {
    const LabelLook Expected[] = {
        {"Label1", 11, 16, "Имя:", 13},
        {"Label2", 11, 72, "Формат", 13},
        {"Label3", 80, 120, "0", 16},
        {"Label4", 40, 192, "Morvalin", 13},
    };
    for (const LabelLook& E : Expected) {
        SCOPED_TRACE(E.Name);
        auto* Label = dynamic_cast<TLabel*>(Form->FindComponent(E.Name));
        ASSERT_NE(Label, nullptr);
        EXPECT_EQ(Label->Left(), E.Left);
        EXPECT_EQ(Label->Top(), E.Top);
        EXPECT_EQ(Label->Caption(), E.Caption);
        EXPECT_TRUE(Label->Transparent());
        EXPECT_TRUE(Label->AutoSize());
        // An auto-sized label takes its width from its text and font, so the table holds no width
        // and any positive value passes.
        EXPECT_GT(Label->Width(), 0);
        EXPECT_EQ(Label->Font().Name(), "Arial");
        EXPECT_TRUE(Label->Font().Bold());
        EXPECT_EQ(Label->Font().Color(), clWhite);
        EXPECT_EQ(Label->Font().Height(), E.FontHeight);
        EXPECT_EQ(Label->Font().Charset(), RUSSIAN_CHARSET);
    }
}

TEST_F(MainFormTest, FieldsButtonAndPicturesStartAsDesigned) {
    EXPECT_EQ(Form->Edit1->Text(), "0");
    EXPECT_EQ(Form->Edit2->Text(), ".jpg");
    EXPECT_EQ(Form->Edit1->TabOrder(), 0);
    EXPECT_EQ(Form->Edit2->TabOrder(), 1);
    EXPECT_EQ(Form->BitBtn1->TabOrder(), 2);
    // The edits draw with the window's font; the hidden button has its own.
    EXPECT_EQ(Form->Edit1->Font(), Form->Font());
    EXPECT_EQ(Form->BitBtn1->Caption(), "Снять");
    EXPECT_EQ(Form->BitBtn1->Font().Name(), "Arial");
    EXPECT_TRUE(Form->BitBtn1->Font().Bold());
    EXPECT_EQ(Form->BitBtn1->Font().Color(), clNavy);
    EXPECT_EQ(Form->BitBtn1->Font().Height(), 13);

    EXPECT_EQ(Form->Image1->Picture()->Graphic(), nullptr);   // made by the first shot
    EXPECT_TRUE(Form->Image1->AutoSize());
    EXPECT_TRUE(Form->Image1->Center());
    // The same 170 x 230 as Image2's bounds and the form's client area, so here the picture fills
    // its control exactly.
    EXPECT_EQ(Form->Image2->Picture()->Width(), 170);
    EXPECT_EQ(Form->Image2->Picture()->Height(), 230);

    // The timer must start switched off, or a series of shots would begin before the menu command
    // asks for it.
    EXPECT_FALSE(Form->Timer1->Enabled());
    EXPECT_EQ(Form->Timer1->Interval(), 2000);
}

TEST_F(MainFormTest, ControlsAreCreatedInTheDesignedOrder) {
    // Windowless controls paint in creation order; other components may sit in between.
    const std::vector<String> Order = {"Image1", "Image2", "Label1", "Label2", "Label3", "Label4",
                                       "Edit1",  "Edit2",  "BitBtn1", "MainMenu1", "Timer1"};
    // Keeps just the names listed in Order, in the sequence the form holds them. A component
    // outside the list, such as AOLButton1, is passed over without breaking the comparison.
    std::vector<String> Seen;
    for (int i = 0; i < Form->ComponentCount(); ++i) {
        const String& Name = Form->Components(i)->Name();
        if (std::find(Order.begin(), Order.end(), Name) != Order.end()) Seen.push_back(Name);
    }
    // Comparing whole vectors catches a missing or doubled component as well as a swapped pair.
    EXPECT_EQ(Seen, Order);
}

TEST_F(MainFormTest, FileMenuHoldsStartStopAndExit) {
    TMenuItem* Bar = Form->MainMenu1->Items();
    // Must be fatal, because front() on an empty vector is undefined. The test looks at the first
    // entry alone, since the bar also carries N5 after N1.
    ASSERT_FALSE(Bar->Items().empty());
    EXPECT_EQ(Bar->Items().front(), Form->N1);
    EXPECT_EQ(Form->N1->Caption(), "Файл");
    const std::vector<TMenuItem*> Expected = {Form->N2, Form->N3, Form->N4};
    // Exact comparison: a fourth entry or another order under N1 fails.
    EXPECT_EQ(Form->N1->Items(), Expected);
    EXPECT_EQ(Form->N2->Caption(), "Старт мультисьемка");
    EXPECT_EQ(Form->N3->Caption(), "Стоп мультисьемка");
    EXPECT_EQ(Form->N4->Caption(), "Выход");
}

TEST_F(MainFormTest, StartAndStopSwitchTheTimerThroughTheMenu) {
    Form->N3->Click();   // stopping while stopped does nothing
    EXPECT_FALSE(Form->Timer1->Enabled());
    // Click runs the item's handler directly, so the timer's state can be read on the next line
    // without running an event loop.
    Form->N2->Click();
    EXPECT_TRUE(Form->Timer1->Enabled());
    Form->N2->Click();   // a second start keeps the series running
    EXPECT_TRUE(Form->Timer1->Enabled());
    Form->N3->Click();
    EXPECT_FALSE(Form->Timer1->Enabled());
    EXPECT_TRUE(Application->PendingErrors().empty());
}

// The offscreen platform has no whole-screen context: the shot stops at the copy, before the
// counter moves and before any file is written. Every trigger runs the same shot.
TEST_F(MainFormTest, ShotWithoutAScreenFailsBeforeCountingOrWriting) {
    // The current directory is moved into this empty folder, so a picture saved under a relative
    // name would land here and be seen by the is_empty check.
    const auto Folder = std::filesystem::temp_directory_path() / "Unit1_test_shot";
    // Clears what an interrupted earlier run may have left, which would otherwise look like a file
    // written by the shot.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    const auto Previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder);

    // The three ways into the shot: the handler itself, the button's Click and the timer's Timer.
    // They are called directly and not through mouse or timer events, so the exception comes back
    // to the caller here.
    const std::vector<std::pair<const char*, std::function<void()>>> Triggers = {
        {"handler", [&] { Form->BitBtn1Click(nullptr); }},
        {"button", [&] { Form->BitBtn1->Click(); }},
        {"timer tick", [&] { Form->Timer1->Timer(); }},
    };
    for (const auto& [What, Trigger] : Triggers) {
        SCOPED_TRACE(What);
        try {
            Trigger();
            // Reached only when the trigger returns normally. It records a failure and goes on, so
            // the remaining triggers still run.
            ADD_FAILURE() << "the shot did not fail";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "Canvas does not allow drawing");
        }
        // The form is shared by the three rows, so the counter is checked after each one, which
        // ties a moved counter to the trigger that moved it.
        EXPECT_EQ(Form->Label3->Caption(), "0");
    }
    EXPECT_TRUE(std::filesystem::is_empty(Folder));

    // The directory is restored before the folder is deleted, because some systems refuse to
    // remove a directory that is still current.
    std::filesystem::current_path(Previous);
    std::filesystem::remove_all(Folder);
}

}  // namespace

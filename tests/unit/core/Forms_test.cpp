// Forms built from their descriptions: wiring, fitting the visible controls, the fixed frame,
// the menu bar, placement and closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include "Buttons.h"
#include "DemoFormTest.h"
#include "EventLoop.h"
#include "ExtCtrls.h"
#include "FormWindow.h"
#include "Forms.h"
#include "FrameView.h"
#include "LayerAccess.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "SurfaceInput.h"

using namespace platform;

namespace {

class DemoForm : public TDemoFormTest {
protected:
    // A click is a press and then a release at the same point of the form, sent through the
    // surface's input; frame::Click is used for the Report button instead.
    void ClickSurface(surface::TAt At) {
        surface::Send(*Form, surface::TMouse::Press, At, mbLeft, true);
        surface::Send(*Form, surface::TMouse::Release, At, mbLeft, false);
    }
};

TEST_F(DemoForm, DescriptionSetsTheWindowAndWiresTheHandlers) {
    EXPECT_EQ(frame::Title(*Form), "Демо");
    EXPECT_TRUE(frame::HasIcon(*Form));
    // 6697728 is 0x663300: blue 0x66, green 0x33 and no red, a dark blue.
    EXPECT_EQ(Form->Color(), TColor(6697728));
    EXPECT_FALSE(Form->Visible()) << "forms start hidden";
    EXPECT_EQ(Form->Tile->Caption(), "Нажми");

    Form->Show();
    ClickSurface({20, 20});
    Form->Edit1->SetText("Привет");
    frame::Click(*Form->Report);
    // The order of the entries is the order of the clicks. The report handler reads the edit when
    // clicked, so the text set just before appears in its entry.
    EXPECT_EQ(Form->Calls, (std::vector<std::string>{"tile", "report Привет"}));
}

TEST_F(DemoForm, ClientAreaIsTheBoundingBoxOfTheVisibleControls) {
    EXPECT_EQ(Form->ClientWidth(), 160);
    EXPECT_EQ(Form->ClientHeight(), 115) << "the hidden 600x400 picture does not count";
    // Showing, hiding or moving a control refits the client area at once; no event needs
    // processing before the sizes are read.
    Form->Pad->SetVisible(true);
    EXPECT_EQ(Form->ClientWidth(), 600);
    EXPECT_EQ(Form->ClientHeight(), 400);
    Form->Pad->SetVisible(false);
    Form->Report->SetTop(120);
    // The button now reaches lowest, and its bottom sets the height: top 120 plus its own 25 makes
    // 145.
    EXPECT_EQ(Form->ClientHeight(), 145);
    // The size the frame really has must agree with what the form reports.
    const TRect Client = frame::ClientArea(*Form);
    EXPECT_EQ(Client.Width(), 160);
    EXPECT_EQ(Client.Height(), 145);
}

TEST_F(DemoForm, FrameHasOnlyTheCloseButtonAndKeepsItsSize) {
    const frame::TButtons Buttons = frame::Buttons(*Form);
    EXPECT_TRUE(Buttons.Close);
    EXPECT_TRUE(Buttons.SystemMenu);
    EXPECT_FALSE(Buttons.Minimise);
    EXPECT_FALSE(Buttons.Maximise);

    Form->Show();
    EventLoop().ProcessPending();
    const TRect Bar = frame::MenuBarArea(*Form), Client = frame::ClientArea(*Form);
    EXPECT_GT(Bar.Height(), 0);
    // Windows' bar rectangle takes the line under the bar, the client area's first row.
    EXPECT_LE(std::abs(Bar.Bottom - Client.Top), 1) << "the menu bar lies just above the client area";
    EXPECT_LT(Bar.Top, Client.Top);
    EXPECT_EQ(Client.Width(), 160);
    EXPECT_EQ(Client.Height(), 115);
    // Asks for another size from outside the form. The events have to be processed before the area
    // is read, or the answer to the request would not be in yet.
    frame::Resize(*Form, 400, 300);
    EventLoop().ProcessPending();
    EXPECT_EQ(frame::ClientArea(*Form), Client) << "the frame keeps its size";
}

// A top-level item with sub-items opens a menu; one without is a command on the bar itself.
TEST_F(DemoForm, MenuBarHoldsASubmenuAndACommand) {
    const std::vector<frame::TEntry> Entries = frame::MenuBar(*Form);
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[0].Caption, "Файл");
    EXPECT_TRUE(Entries[0].Opens);
    EXPECT_EQ(Entries[0].Items, std::vector<std::string>{"Выход"});
    EXPECT_EQ(Entries[1].Caption, "Справка");
    EXPECT_FALSE(Entries[1].Opens);

    // The first number picks the item on the bar, the second the one in its menu; -1 stands for
    // the bar item itself, which here has no menu.
    frame::Choose(*Form, 0, 0);
    frame::Choose(*Form, 1, -1);
    // Both handlers ran, also the one that failed: it noted its call before it threw.
    EXPECT_EQ(Form->Calls, (std::vector<std::string>{"exit", "about"}));
    EXPECT_EQ(Application->PendingErrors(), std::deque<String>{"no help here"}) << "a failing command reaches the error box";
}

TEST_F(DemoForm, ControlsWithoutAFontOfTheirOwnTakeTheFormsFont) {
    EXPECT_EQ(Form->Edit1->Font().Name(), "MS Sans Serif");
    // Eleven pixels is what 8 points come to at 96 pixels per inch: 8 * 96 / 72 = 10.67, rounded.
    EXPECT_EQ(Form->Edit1->Font().Height(), 11);
    EXPECT_EQ(Form->Tile->Font().Name(), "Arial");
    EXPECT_TRUE(Form->Tile->Font().Bold());
    EXPECT_EQ(Form->Tile->Font().Charset(), RUSSIAN_CHARSET);
}

TEST_F(DemoForm, KeyboardFocusStartsAtTheLowestTabOrder) {
    // The orders are set before Show, since the starting focus is chosen when the form appears.
    Form->Report->SetTabOrder(0);
    Form->Edit1->SetTabOrder(1);
    Form->Show();
    EventLoop().ProcessPending();
    EXPECT_TRUE(Form->Report->Focused());
}

TEST_F(DemoForm, ScreenCentredWhenFirstShown) {
    Form->Show();
    const TRect Screen = FormWindowOf(*Form)->PrimaryMonitorArea(), Frame = FormWindowOf(*Form)->Area();
    // The sum of two opposite edges is twice the centre, so no half pixel is lost in a division. A
    // difference of 2 means the centres lie at most one pixel apart.
    EXPECT_LE(std::abs((Frame.Left + Frame.Right) - (Screen.Left + Screen.Right)), 2);
    EXPECT_LE(std::abs((Frame.Top + Frame.Bottom) - (Screen.Top + Screen.Bottom)), 2);
}

// ---- More than one form --------------------------------------------------------------------

class TwoForms : public ::testing::Test {
protected:
    void SetUp() override {
        // The first form created becomes the main form, so one left over from an earlier test
        // would spoil every check here.
        ASSERT_EQ(Application->MainForm(), nullptr);
        Application->CreateForm(Main);
        // Made with new, not CreateForm, and after the main form, so it does not become the main
        // form itself.
        Second = new TForm(Application);
        Second->SetClientWidth(50);
        Second->SetClientHeight(30);
        Second->SetPosition(poMainFormCenter);
    }
    void TearDown() override {
        // The fixture deletes both forms itself, though Application owns the second. If the
        // assertion in SetUp stopped early, both pointers are still null and deleting them does
        // nothing.
        delete Second;
        delete Main;
        EXPECT_EQ(Application->MainForm(), nullptr) << "a destroyed main form lets go";
    }
    TDemoForm* Main = nullptr;
    TForm* Second = nullptr;
};

TEST_F(TwoForms, FirstCreatedIsTheMainFormAndASecondIsCentredOverIt) {
    EXPECT_EQ(Application->MainForm(), Main);
    Main->Show();
    // Moves the main form to a place of its own, so that a second form centred on the screen
    // instead is not taken for one centred over it.
    FormWindowOf(*Main)->MoveFrameTo(100, 50);
    Second->Show();
    EXPECT_TRUE(Second->Visible());
    const TRect MainFrame = FormWindowOf(*Main)->Area(), SecondFrame = FormWindowOf(*Second)->Area();
    // Twice the centre's offset across plus twice the offset down, so 4 allows two pixels in all.
    EXPECT_LE(std::abs((MainFrame.Left + MainFrame.Right) - (SecondFrame.Left + SecondFrame.Right)) +
                  std::abs((MainFrame.Top + MainFrame.Bottom) - (SecondFrame.Top + SecondFrame.Bottom)),
              4);
}

// Closing a second form, by Close or by its frame, only hides it; the program goes on.
TEST_F(TwoForms, SecondFormClosesByHiding) {
    Main->Show();
    Second->Show();
    Second->Close();
    // Visible is the form's own state, frame::Shown what the window system has; both must say
    // hidden.
    EXPECT_FALSE(Second->Visible());
    EXPECT_FALSE(frame::Shown(*Second));
    Second->Show();
    frame::CloseByFrame(*Second);
    EXPECT_FALSE(Second->Visible());
    EXPECT_FALSE(Application->Terminated());
    Second->Show();
    EXPECT_TRUE(frame::Shown(*Second)) << "shown again, not destroyed";
}

// ---- Descriptions that name something unknown ---------------------------------------------

TEST(FormDescription, UnknownValuesStopLoadingAndNameWhatWasWrong) {
    // Line is the one property put into an otherwise empty form, and Named is what the error
    // message must contain.
    struct Case {
        const char* Line;
        const char* Named;
    };
    // The last number is 4294967296 + 204: cut to 32 bits it would become 204, the Russian
    // character set, and pass for a known one.
    const Case Cases[] = {
        {"Position = poNowhere", "poNowhere"},      {"BorderIcons = [biHelp]", "biHelp"},
        {"Font.Style = [fsItalic]", "fsItalic"},    {"Font.Charset = GREEK_CHARSET", "GREEK_CHARSET"},
        {"Color = clNoSuchColour", "clNoSuchColour"}, {"Icon = \"icon.xpm\"", "Icon"},
        {"Icon = resource \"no-such.xpm\"", "no-such.xpm"},
        // A character set by number: one the layer knows, not one that only matches it in 32 bits.
        {"Font.Charset = 161", "161"},                {"Font.Charset = 4294967500", "4294967500"},
    };
    for (const Case& C : Cases) {
        // A new form and an empty handler table for each case, so nothing read before a failure
        // reaches the next one.
        TForm Form(nullptr);
        THandlerTable Handlers;
        const String Text = String("object F: TForm\n  ") + C.Line + "\nend\n";
        try {
            TDescriptionReader(&Form, Handlers, "test").Read(Text);
            ADD_FAILURE() << C.Line << " was accepted";
        } catch (const EDescriptionError& E) {
            EXPECT_NE(String(E.what()).find(C.Named), String::npos) << E.what();
        } catch (const Exception& E) {
            // Without this catch, an exception of another kind would end the test and leave the
            // remaining lines untried.
            ADD_FAILURE() << C.Line << " failed as another kind: " << E.what();
        }
    }
}

TEST(FormDescription, CharacterSetsByNameOrNumber) {
    const std::pair<const char*, TFontCharset> Cases[] = {
        {"RUSSIAN_CHARSET", RUSSIAN_CHARSET}, {"204", RUSSIAN_CHARSET},
        {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"1", DEFAULT_CHARSET},
    };
    for (const auto& [Written, Charset] : Cases) {
        TForm Form(nullptr);
        THandlerTable Handlers;
        // From the other one, so that a value left alone does not pass.
        const String Other = Charset == RUSSIAN_CHARSET ? "DEFAULT_CHARSET" : "RUSSIAN_CHARSET";
        // The property is written twice and the later line counts. For "204" the form is first set
        // to DEFAULT_CHARSET, so only a number really taken over gives RUSSIAN_CHARSET.
        TDescriptionReader(&Form, Handlers, "test")
            .Read("object F: TForm\n  Font.Charset = " + Other + "\n  Font.Charset = " + Written + "\nend\n");
        EXPECT_EQ(Form.Font().Charset(), Charset) << Written;
    }
}

TEST(FormDescription, ReferencesMustNameTheRightKindOfComponent) {
    const struct {
        const char* Text;
        const char* Message;
    } Cases[] = {
        {"object F: TForm\n  Menu = L\n  object L: TLabel\n  end\nend\n", "L is not a main menu at test:2"},
        {"object F: TForm\n  object E: TLabel\n  end\n  object U: TUpDown\n    Associate = E\n  end\nend\n",
         "E is not an edit at test:5"},
        {"object F: TForm\n  object L: TLabel\n    FocusControl = M\n  end\n  object M: TLabel\n  end\nend\n",
         "M is not a windowed control at test:3"},
    };
    for (const auto& Case : Cases) {
        TForm Form(nullptr);
        THandlerTable Handlers;
        try {
            TDescriptionReader(&Form, Handlers, "test").Read(Case.Text);
            ADD_FAILURE() << "no failure: " << Case.Text;
        } catch (const EDescriptionError& E) {
            // The whole message is compared, including the source name "test" given to the reader.
            EXPECT_EQ(E.Message(), Case.Message);
        }
    }
}

}  // namespace

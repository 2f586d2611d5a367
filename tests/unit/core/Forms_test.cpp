// Forms built from their descriptions: wiring, fitting the visible controls, the fixed frame,
// the menu bar, placement and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <memory>
#include <utility>
#include "Buttons.h"
#include "ErrorBoxes.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "ClientSurface.h"
#include "LayerAccess.h"
#include "NativeWidget.h"
#include "DemoForm.h"
#include "Widgets.h"

using namespace platform;

namespace {

class DemoForm : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TDemoForm>(nullptr);
        Form->LoadFromDescription();
    }
    void TearDown() override {
        TBoxAnswerer Answerer;
        Answerer.Drain();
    }
    QWidget* Frame() { return QtWindow(*Form).Frame.get(); }
    QMenuBar* Bar() { return QtWindow(*Form).MenuBar; }
    void ClickSurface(QPoint At) {
        QWidget* Surface = QtWindow(*Form).Surface;
        for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent Event(Type, QPointF(At), QPointF(Surface->mapToGlobal(At)), Qt::LeftButton,
                              Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(Surface, &Event);
        }
    }
    std::unique_ptr<TDemoForm> Form;
};

TEST_F(DemoForm, DescriptionSetsTheWindowAndWiresTheHandlers) {
    EXPECT_EQ(Frame()->windowTitle(), QString::fromUtf8("Демо"));
    EXPECT_FALSE(Frame()->windowIcon().isNull());
    EXPECT_EQ(Form->Color(), TColor(6697728));
    EXPECT_FALSE(Form->Visible()) << "forms start hidden";
    EXPECT_EQ(Form->Tile->Caption(), "Нажми");

    Form->Show();
    ClickSurface({20, 20});
    Form->Edit1->SetText("Привет");
    WidgetOf<QPushButton>(Form->Report)->click();
    EXPECT_EQ(Form->Calls, (std::vector<std::string>{"tile", "report Привет"}));
}

TEST_F(DemoForm, ClientAreaIsTheBoundingBoxOfTheVisibleControls) {
    EXPECT_EQ(Form->ClientWidth(), 160);
    EXPECT_EQ(Form->ClientHeight(), 115) << "the hidden 600x400 picture does not count";
    Form->Pad->SetVisible(true);
    EXPECT_EQ(Form->ClientWidth(), 600);
    EXPECT_EQ(Form->ClientHeight(), 400);
    Form->Pad->SetVisible(false);
    Form->Report->SetTop(120);
    EXPECT_EQ(Form->ClientHeight(), 145);
    EXPECT_EQ(QtWindow(*Form).Surface->size(), QSize(160, 145));
}

TEST_F(DemoForm, FrameHasOnlyTheCloseButtonAndKeepsItsSize) {
    const Qt::WindowFlags Flags = Frame()->windowFlags();
    EXPECT_TRUE(Flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(Flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(Flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowMaximizeButtonHint);

    const int BarHeight = Bar()->height();
    EXPECT_GT(BarHeight, 0);
    EXPECT_EQ(QtWindow(*Form).Surface->geometry(), QRect(0, BarHeight, 160, 115)) << "the menu bar lies above the client area";
    const QSize Fixed(160, BarHeight + 115);
    EXPECT_EQ(Frame()->minimumSize(), Fixed);
    EXPECT_EQ(Frame()->maximumSize(), Fixed);
    Form->Show();
    Frame()->resize(400, 300);
    EXPECT_EQ(Frame()->size(), Fixed);
}

// A top-level item with sub-items opens a menu; one without is a command on the bar itself.
TEST_F(DemoForm, MenuBarHoldsASubmenuAndACommand) {
    const QList<QAction*> Entries = Bar()->actions();
    ASSERT_EQ(Entries.size(), 2);
    EXPECT_EQ(Entries[0]->text(), QString::fromUtf8("Файл"));
    ASSERT_NE(Entries[0]->menu(), nullptr);
    const QList<QAction*> FileItems = Entries[0]->menu()->actions();
    ASSERT_EQ(FileItems.size(), 1);
    EXPECT_EQ(FileItems[0]->text(), QString::fromUtf8("Выход"));
    EXPECT_EQ(Entries[1]->text(), QString::fromUtf8("Справка"));
    EXPECT_EQ(Entries[1]->menu(), nullptr);

    FileItems[0]->trigger();
    Entries[1]->trigger();
    EXPECT_EQ(Form->Calls, (std::vector<std::string>{"exit", "about"}));
    EXPECT_EQ(Application->PendingErrors(), std::deque<String>{"no help here"}) << "a failing command reaches the error box";
}

// A bar too wide for its window goes on to a second row, below the first and above the client
// area; a rebuilt menu and a smaller font arrange the same entries again.
TEST_F(DemoForm, MenuBarTooWideForTheWindowWrapsOntoASecondRow) {
    const auto Rows = [this] {
        std::vector<QMenuBar*> Shown;
        for (QMenuBar* Row : Frame()->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
            if (!Row->isHidden()) Shown.push_back(Row);
        return Shown;
    };
    const auto Captions = [](QMenuBar* Row) {
        QStringList Texts;
        for (const QAction* Entry : Row->actions()) Texts << Entry->text();
        return Texts;
    };
    QFont Large = Frame()->font();
    Large.setPixelSize(28);
    Frame()->setFont(Large);
    for (int Round = 0; Round < 2; ++Round) {
        TLayerAccess::RealignClient(*Form);
        const std::vector<QMenuBar*> Wrapped = Rows();
        ASSERT_EQ(Wrapped.size(), 2u) << "round " << Round;
        EXPECT_EQ(Captions(Wrapped[0]), QStringList{QString::fromUtf8("Файл")});
        EXPECT_EQ(Captions(Wrapped[1]), QStringList{QString::fromUtf8("Справка")});
        EXPECT_EQ(Wrapped[1]->y(), Wrapped[0]->height());
        EXPECT_EQ(QtWindow(*Form).Surface->geometry(), QRect(0, Wrapped[0]->height() + Wrapped[1]->height(), 160, 115));
        EXPECT_EQ(Form->ClientWidth(), 160);
        for (QMenuBar* Row : Wrapped) EXPECT_LE(Row->sizeHint().width(), 160) << "no entry in a \"»\" menu";
        Form->SetMenu(Form->Menu());   // the menu built again
    }
    Frame()->setFont(QFont());
    TLayerAccess::RealignClient(*Form);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Captions(Rows()[0]), (QStringList{QString::fromUtf8("Файл"), QString::fromUtf8("Справка")}));
}

TEST_F(DemoForm, ControlsWithoutAFontOfTheirOwnTakeTheFormsFont) {
    EXPECT_EQ(Form->Edit1->Font().Name(), "MS Sans Serif");
    EXPECT_EQ(Form->Edit1->Font().Height(), 11);
    EXPECT_EQ(Form->Tile->Font().Name(), "Arial");
    EXPECT_TRUE(Form->Tile->Font().Bold());
    EXPECT_EQ(Form->Tile->Font().Charset(), RUSSIAN_CHARSET);
}

TEST_F(DemoForm, KeyboardFocusStartsAtTheLowestTabOrder) {
    Form->Report->SetTabOrder(0);
    Form->Edit1->SetTabOrder(1);
    Form->Show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form->Report->Focused());
}

TEST_F(DemoForm, ScreenCentredWhenFirstShown) {
    Form->Show();
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(std::abs(Frame()->geometry().center().x() - Screen.center().x()), 1);
    EXPECT_LE(std::abs(Frame()->geometry().center().y() - Screen.center().y()), 1);
}

// ---- More than one form --------------------------------------------------------------------

class TwoForms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Application->MainForm(), nullptr);
        Application->CreateForm(Main);
        Second = new TForm(Application);
        Second->SetClientWidth(50);
        Second->SetClientHeight(30);
        Second->SetPosition(poMainFormCenter);
    }
    void TearDown() override {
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
    QtWindow(*Main).Frame->move(100, 50);
    Second->Show();
    EXPECT_TRUE(Second->Visible());
    const QPoint MainCentre = QtWindow(*Main).Frame->geometry().center();
    const QPoint SecondCentre = QtWindow(*Second).Frame->geometry().center();
    EXPECT_LE((MainCentre - SecondCentre).manhattanLength(), 2);
}

// Closing a second form, by Close or by its frame, only hides it; the program goes on.
TEST_F(TwoForms, SecondFormClosesByHiding) {
    Main->Show();
    Second->Show();
    Second->Close();
    EXPECT_FALSE(Second->Visible());
    EXPECT_FALSE(QtWindow(*Second).Frame->isVisible());
    Second->Show();
    QtWindow(*Second).Frame->close();
    EXPECT_FALSE(Second->Visible());
    EXPECT_FALSE(Application->Terminated());
    Second->Show();
    EXPECT_TRUE(QtWindow(*Second).Frame->isVisible()) << "shown again, not destroyed";
}

// ---- Descriptions that name something unknown ---------------------------------------------

TEST(FormDescription, UnknownValuesStopLoadingAndNameWhatWasWrong) {
    struct Case {
        const char* Line;
        const char* Named;
    };
    const Case Cases[] = {
        {"Position = poNowhere", "poNowhere"},      {"BorderIcons = [biHelp]", "biHelp"},
        {"Font.Style = [fsItalic]", "fsItalic"},    {"Font.Charset = GREEK_CHARSET", "GREEK_CHARSET"},
        {"Color = clNoSuchColour", "clNoSuchColour"}, {"Icon = \"icon.xpm\"", "Icon"},
        {"Icon = resource \"no-such.xpm\"", "no-such.xpm"},
        // A character set by number: one the layer knows, not one that only matches it in 32 bits.
        {"Font.Charset = 161", "161"},                {"Font.Charset = 4294967500", "4294967500"},
    };
    for (const Case& C : Cases) {
        TForm Form(nullptr);
        THandlerTable Handlers;
        const String Text = String("object F: TForm\n  ") + C.Line + "\nend\n";
        try {
            TDescriptionReader(&Form, Handlers, "test").Read(Text);
            ADD_FAILURE() << C.Line << " was accepted";
        } catch (const EDescriptionError& E) {
            EXPECT_NE(String(E.what()).find(C.Named), String::npos) << E.what();
        } catch (const Exception& E) {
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
            EXPECT_EQ(E.Message(), Case.Message);
        }
    }
}

}  // namespace

// Windowed controls: edits, buttons and the up-down spinner as native widgets inside a form's
// client surface, driven with real key and click events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <memory>
#include "Buttons.h"
#include "ComCtrls.h"
#include "ErrorBoxes.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "ClientSurface.h"
#include "NativeWidget.h"
#include "FontMatch.h"
#include "Widgets.h"

using namespace platform;

namespace {

class Windowed : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientWidth(200);
        Form->SetClientHeight(100);
    }
    void TearDown() override {
        TBoxAnswerer Answerer;
        Answerer.Drain();
    }
    template <class T>
    T* Add(int Left, int Top, int Width, int Height) {
        auto* Control = new T(Form.get());
        Control->SetParent(Form.get());
        Control->SetBounds(Left, Top, Width, Height);
        return Control;
    }
    static void Type(QWidget* Widget, const QString& Text) {
        for (const QChar Letter : Text) {
            QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(Letter));
            QApplication::sendEvent(Widget, &Press);
        }
    }
    static void Key(QWidget* Widget, int Code) {
        QKeyEvent Press(QEvent::KeyPress, Code, Qt::NoModifier);
        QApplication::sendEvent(Widget, &Press);
    }
    std::unique_ptr<TForm> Form;
};

TEST_F(Windowed, EditIsAChildOfTheSurfaceAtItsBounds) {
    auto* Edit = Add<TEdit>(10, 32, 145, 21);
    QLineEdit* Widget = WidgetOf<QLineEdit>(Edit);
    ASSERT_NE(Widget, nullptr);
    EXPECT_EQ(Widget->parentWidget(), QtWindow(*Form).Surface);
    EXPECT_EQ(Widget->geometry(), QRect(10, 32, 145, 21));
    Edit->SetBounds(20, 40, 50, 21);
    EXPECT_EQ(Widget->geometry(), QRect(20, 40, 50, 21));
    Form->Show();
    EXPECT_TRUE(Widget->isVisible());
    Edit->SetVisible(false);
    EXPECT_FALSE(Widget->isVisible());
    Edit->SetEnabled(false);
    EXPECT_FALSE(Widget->isEnabled());
}

TEST_F(Windowed, EditTakesTypedCyrillicAndReportsEachChange) {
    auto* Edit = Add<TEdit>(10, 10, 100, 21);
    int Changes = 0;
    Edit->SetOnChange([&](TObject* Sender) {
        EXPECT_EQ(Sender, Edit);
        ++Changes;
    });
    Form->Show();
    Type(WidgetOf<QLineEdit>(Edit), QString::fromUtf8("Привет"));
    EXPECT_EQ(Edit->Text(), "Привет");
    EXPECT_EQ(Changes, 6);
    Edit->SetText(".jpg");
    EXPECT_EQ(Edit->Text(), ".jpg");
    EXPECT_EQ(Changes, 7);
}

// A paste through the clipboard: what it leaves in the field, where the cursor ends up, and
// the text each change reported.
struct TPasteCase {
    const char* Name;
    QString Before;
    int Cursor, SelectionLength;
    QString Clipboard;
    QString After;
    int CursorAfter;
};

TEST_F(Windowed, PasteKeepsTheTextBeforeItsFirstLineBreakAndNoControlCharacter) {
    const QChar Nul(u'\0');
    const TPasteCase Cases[] = {
        {"line break", ".jpg", 4, 0, "a\nb", ".jpga", 5},
        {"CR LF, into the middle", "12", 1, 0, "a\r\nb", "1a2", 2},
        {"CR alone, over a selection", "abcd", 1, 2, "x\ry", "axd", 2},
        {"leading break: nothing", "ab", 1, 0, "\nzz", "ab", 1},
        {"NUL and others dropped", "", 0, 0, QString("a") + Nul + "b\tc\x1b" + QChar(0x7f) + QChar(0x85) + "d", "abcd", 4},
        {"repeated letters around the cursor", "aa", 0, 0, "a\n", "aaa", 1},
        {"plain text unchanged", "0", 1, 0, QString::fromUtf8("Снимок .bmp"), QString::fromUtf8("0Снимок .bmp"), 12},
    };
    auto* Edit = Add<TEdit>(10, 10, 100, 21);
    QLineEdit* Line = WidgetOf<QLineEdit>(Edit);
    std::vector<String> Reported;
    Edit->SetOnChange([&](TObject*) { Reported.push_back(Edit->Text()); });
    Form->Show();
    for (const TPasteCase& C : Cases) {
        Edit->SetText(C.Before.toStdString());
        Line->setCursorPosition(C.Cursor);
        if (C.SelectionLength) Line->setSelection(C.Cursor, C.SelectionLength);
        QGuiApplication::clipboard()->setText(C.Clipboard);
        Reported.clear();
        QKeyEvent Paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(Line, &Paste);
        EXPECT_EQ(Line->text(), C.After) << C.Name;
        EXPECT_EQ(Line->cursorPosition(), C.CursorAfter) << C.Name;
        for (const String& Text : Reported) EXPECT_EQ(Text.find_first_of(String("\r\n\t\x1b\0", 5)), String::npos) << C.Name;
    }
}

// Typing, setting the text and editing still work as before; nothing set from code lets a
// control character in either.
TEST_F(Windowed, FilteringLeavesOrdinaryEditingAlone) {
    auto* Edit = Add<TEdit>(10, 10, 100, 21);
    QLineEdit* Line = WidgetOf<QLineEdit>(Edit);
    Form->Show();
    Edit->SetText("123");
    Line->setCursorPosition(1);
    Type(Line, "aa");
    EXPECT_EQ(Edit->Text(), "1aa23");
    Key(Line, Qt::Key_Backspace);
    EXPECT_EQ(Edit->Text(), "1a23");
    Line->undo();
    EXPECT_EQ(Edit->Text(), "1aa23");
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
    QCoreApplication::processEvents();
    QWidget* Frame = QtWindow(*Form).Frame.get();
    const QImage Shown = Frame->screen()->grabWindow(Frame->winId()).toImage();
    const QPoint InEdit = WidgetOf<QLineEdit>(Edit)->mapTo(Frame, QPoint(50, 10));
    const QPoint Outside = QtWindow(*Form).Surface->mapTo(Frame, QPoint(150, 60));
    EXPECT_EQ(Shown.pixel(Outside), qRgb(255, 0, 0));
    EXPECT_NE(Shown.pixel(InEdit), qRgb(255, 0, 0));
}

TEST_F(Windowed, ControlsWithoutTheirOwnFontFollowTheForm) {
    Form->Font().SetName("Arial");
    Form->Font().SetHeight(15);
    Form->FontChanged();
    auto* Plain = Add<TEdit>(10, 10, 100, 21);
    auto* Own = Add<TEdit>(10, 40, 100, 21);
    Own->Font().SetHeight(20);
    Own->FontChanged();
    EXPECT_EQ(Plain->Font().Height(), 15);
    EXPECT_EQ(WidgetOf<QLineEdit>(Plain)->font().pixelSize(), 15);

    Form->Font().SetHeight(12);
    Form->Font().SetBold(true);
    Form->FontChanged();
    EXPECT_EQ(Plain->Font().Height(), 12);
    EXPECT_TRUE(WidgetOf<QLineEdit>(Plain)->font().bold());
    EXPECT_EQ(Own->Font().Height(), 20) << "a control that set its font keeps it";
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
    QPushButton* Widget = WidgetOf<QPushButton>(Button);
    ASSERT_NE(Widget, nullptr);
    EXPECT_EQ(Widget->text(), QString::fromUtf8("Снять"));
    EXPECT_EQ(Widget->font().pixelSize(), 13);
    EXPECT_TRUE(Widget->font().bold());
    EXPECT_EQ(Widget->palette().color(QPalette::ButtonText), QColor(0, 0, 128));

    int Clicks = 0;
    Button->SetOnClick([&](TObject*) {
        ++Clicks;
        throw EConvertError("'x' is not a valid integer value");
    });
    Widget->click();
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
    EXPECT_EQ(WidgetOf<QLineEdit>(Edit3)->nextInFocusChain(), WidgetOf<QLineEdit>(Edit1));
    EXPECT_EQ(WidgetOf<QLineEdit>(Edit1)->nextInFocusChain(), WidgetOf<QLineEdit>(Edit2));

    Form->Show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Edit3->Focused());
    EXPECT_FALSE(Edit1->Focused());
}

// ---- The spinner ---------------------------------------------------------------------------

class Spinner : public Windowed {
protected:
    void SetUp() override {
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
    const Case Cases[] = {
        {"5", +1, false, 1, "6"},     {"5", -1, false, 1, "4"},     {"100", +1, false, 1, "100"},
        {"0", -1, false, 1, "0"},     {"100", +1, true, 1, "0"},    {"0", -1, true, 1, "100"},
        {"$10", +1, false, 1, "17"},  {"500", -1, false, 1, "99"},  {"-7", +1, false, 1, "1"},
        {"95", +1, false, 10, "100"}, {"abc", +1, false, 1, "31"}, {"", -1, false, 1, "29"},
    };
    for (const Case& C : Cases) {
        UpDown->SetWrap(C.Wrap);
        UpDown->SetIncrement(C.Increment);
        UpDown->SetPosition(30);   // what a step falls back on when the edit holds no number
        Edit->SetText(C.Shown);
        UpDown->Step(C.Direction);
        EXPECT_EQ(Edit->Text(), C.Expected) << "'" << C.Shown << "' stepped " << C.Direction;
        EXPECT_EQ(IntToStr(UpDown->Position()), C.Expected);
    }
}

TEST_F(Spinner, ArrowKeysInTheEditAndTheArrowButtonsStep) {
    QLineEdit* Line = WidgetOf<QLineEdit>(Edit);
    Edit->SetText("10");
    Key(Line, Qt::Key_Up);
    EXPECT_EQ(Edit->Text(), "11");
    Key(Line, Qt::Key_Down);
    Key(Line, Qt::Key_Down);
    EXPECT_EQ(Edit->Text(), "9");

    UpDown->SetArrowKeys(false);
    Key(Line, Qt::Key_Up);
    EXPECT_EQ(Edit->Text(), "9");

    const QList<QToolButton*> Arrows = WidgetOf<QWidget>(UpDown)->findChildren<QToolButton*>();
    ASSERT_EQ(Arrows.size(), 2);
    for (QToolButton* Arrow : Arrows) {
        EXPECT_TRUE(Arrow->autoRepeat()) << "holding an arrow repeats";
        const String Before = Edit->Text();
        Arrow->click();
        const int Moved = StrToInt(Edit->Text()) - StrToInt(Before);
        EXPECT_EQ(std::abs(Moved), 1);
        EXPECT_EQ(Moved > 0, Arrow->arrowType() == Qt::UpArrow);
    }
}

}  // namespace

// What a screen reader is handed through Qt's accessibility interfaces (no bus here: the
// objects are asked directly), and the links between controls those objects follow.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include "ButtonComps.h"
#include "Buttons.h"
#include "ComCtrls.h"
#include "ErrorBoxes.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "ClientSurface.h"
#include "NativeWidget.h"
#include "Widgets.h"

using namespace platform;

namespace {

// A label standing for an edit with an up-down, and the flat button.
class Accessible : public ::testing::Test {
protected:
    void SetUp() override { Build(); }
    void TearDown() override {
        // The button test leaves an error waiting in the shared Application. Answering its box
        // here keeps it out of the next test.
        TBoxAnswerer Answerer;
        Answerer.Drain();
    }
    // A fresh form each time.
    void Build() {
        // On a second call the new form is made before the old one is destroyed, and the pointers
        // below stay stale until each is assigned again.
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientWidth(220);
        Form->SetClientHeight(120);
        Label = Add<TLabel>(10, 5, 0, 0);
        Label->SetCaption("Интервал:");
        Edit = Add<TEdit>(10, 20, 100, 21);
        UpDown = Add<TUpDown>(0, 0, 16, 21);
        // No range is set here, so the tests that expect 0 to 100 rest on the up-down's defaults.
        UpDown->SetAssociate(Edit);
        // This link is where the field gets its accessible name: once the label is gone, the name
        // is empty.
        Label->SetFocusControl(Edit);
        Button = Add<TAOLButton>(10, 60, 145, 23);
        Button->SetCaption("Снять экран");
        Button->SetOnClick([this](TObject*) {
            // Counted before the extra step runs, so a click whose handler throws still counts.
            ++Clicks;
            if (OnClickAlso) OnClickAlso();
        });
        Form->Show();
        QCoreApplication::processEvents();
    }
    template <class T>
    T* Add(int Left, int Top, int Width, int Height) {
        auto* Control = new T(Form.get());
        Control->SetParent(Form.get());
        // A width of 0 means the control keeps the size it has and is only moved, as for the
        // label; the height passed is then ignored.
        if (Width > 0) Control->SetBounds(Left, Top, Width, Height);
        else Control->SetBounds(Left, Top, Control->Width(), Control->Height());
        return Control;
    }
    QAccessibleInterface* Client() { return QAccessible::queryAccessibleInterface(QtWindow(*Form).Surface); }
    QAccessibleInterface* Field() { return QAccessible::queryAccessibleInterface(WidgetOf<QLineEdit>(Edit)); }
    // Gives the first direct child that matches in both role and name, or null if there is none,
    // so callers check the result before using it.
    QAccessibleInterface* ChildNamed(QAccessible::Role Role, const QString& Name) {
        QAccessibleInterface* Area = Client();
        for (int I = 0; I < Area->childCount(); ++I) {
            QAccessibleInterface* Child = Area->child(I);
            if (Child && Child->role() == Role && Child->text(QAccessible::Name) == Name) return Child;
        }
        return nullptr;
    }

    std::unique_ptr<TForm> Form;
    TLabel* Label = nullptr;
    TEdit* Edit = nullptr;
    TUpDown* UpDown = nullptr;
    TAOLButton* Button = nullptr;
    int Clicks = 0;
    std::function<void()> OnClickAlso;
};

TEST_F(Accessible, ValueSetOverTheBusIsTheNearestNumberWithinTheRange) {
    struct Case {
        const char* Name;
        double Wanted;
        QString Shown;
    };
    // 41.6 must round to 42, not be cut to 41. 1e300 has to be limited to the range before it
    // becomes an int, since converting it directly is undefined. NaN has no nearest number, so the
    // position stays as it was.
    const Case Cases[] = {
        {"within", 42, "42"},
        {"above the maximum", 250, "100"},
        {"below the minimum", -5, "0"},
        {"between two numbers", 41.6, "42"},
        {"far beyond what an int holds", 1e300, "100"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "7"},
    };
    QAccessibleValueInterface* Value = Field()->valueInterface();
    ASSERT_NE(Value, nullptr);
    EXPECT_EQ(Value->minimumValue().toInt(), 0);
    EXPECT_EQ(Value->maximumValue().toInt(), 100);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Starting again from 7 matters most for NaN: without it the field would still show 100
        // from the case before, and 7 is the result of no other case.
        UpDown->SetPosition(7);
        Value->setCurrentValue(C.Wanted);
        EXPECT_EQ(WidgetOf<QLineEdit>(Edit)->text(), C.Shown);
        EXPECT_EQ(Value->currentValue().toString(), C.Shown);
    }
}

// Whichever of the two goes first, the other keeps no pointer to it.
TEST_F(Accessible, LinksToADestroyedControlAreLetGo) {
    struct Case {
        const char* Name;
        std::function<void()> DestroyAndCheck;
    };
    // The lambdas capture the fixture, not the pointers, so they see the controls that Build makes
    // just before each one runs.
    const Case Cases[] = {
        {"the field first",
         [this] {
             delete Edit;
             EXPECT_EQ(Label->FocusControl(), nullptr);
             EXPECT_EQ(UpDown->Associate(), nullptr);
             QAccessibleInterface* Name = ChildNamed(QAccessible::StaticText, "Интервал:");
             ASSERT_NE(Name, nullptr);
             EXPECT_TRUE(Name->relations(QAccessible::AllRelations).isEmpty());
             // With its field deleted, the up-down must still take a new position without writing
             // to the old one.
             UpDown->SetPosition(3);
         }},
        {"the label and the up-down first",
         [this] {
             delete Label;
             delete UpDown;
             EXPECT_EQ(Field()->text(QAccessible::Name), "");
             EXPECT_EQ(Field()->role(), QAccessible::EditableText);
             // Deleted last, so the field's own destruction is also tried after both controls
             // linked to it have gone.
             delete Edit;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case deletes controls, so the next needs a new set.
        Build();
        C.DestroyAndCheck();
    }
}

TEST_F(Accessible, ButtonPressedOverTheBusClicksOnceAndAFailureGoesToTheErrorBox) {
    QAccessibleInterface* Pressable = ChildNamed(QAccessible::Button, "Снять экран");
    ASSERT_NE(Pressable, nullptr);
    QAccessibleActionInterface* Actions = Pressable->actionInterface();
    ASSERT_NE(Actions, nullptr);
    ASSERT_TRUE(Actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    Actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Clicks, 1);

    OnClickAlso = [] { throw Exception("Cannot create file 2.jpg"); };
    // The exception must not come out of doAction: it is caught on the way and queued as an error.
    Actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Clicks, 2);
    // No events have been processed since the throw, so the box has not opened and the message is
    // still waiting, as it was thrown.
    ASSERT_EQ(Application->PendingErrors().size(), 1u);
    EXPECT_EQ(Application->PendingErrors().front(), "Cannot create file 2.jpg");
}

// Where each character's rectangle says it is, the field shows that character: every mark the
// text makes lies in the rectangles, each letter's rectangle holds marks of its own, and the
// rectangles follow one another without gaps. Also once the text is longer than the field and
// it scrolls to the cursor at the end.
TEST_F(Accessible, EachCharacterRectangleIsWhereTheFieldDrawsThatCharacter) {
    struct Case {
        const char* Name;
        QString Text;
    };
    const Case Cases[] = {
        {"short", "Имя: $1F"},
        {"scrolled to its end", "0123456789abcdefghijklmnopqrstuvwxyz.jpg"},
    };
    QLineEdit* Line = WidgetOf<QLineEdit>(Edit);
    // These texts are not numbers, so the field is first parted from the up-down.
    UpDown->SetAssociate(nullptr);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Line->setText("");
        // Without focus no blinking cursor is drawn, which would otherwise count as a mark of the
        // text.
        Line->clearFocus();
        const QImage Empty = Line->grab().toImage();
        Line->setText(C.Text);
        Line->setCursorPosition(int(C.Text.size()));
        const QImage Shown = Line->grab().toImage();
        QAccessibleTextInterface* Text = Field()->textInterface();
        ASSERT_NE(Text, nullptr);
        ASSERT_EQ(Text->characterCount(), C.Text.size());
        const QPoint Origin = Line->mapToGlobal(QPoint(0, 0));
        std::vector<QRect> Places;
        // characterRect answers in screen coordinates; taking off the field's origin makes them
        // comparable with pixels in the grabbed image.
        for (int I = 0; I < C.Text.size(); ++I) Places.push_back(Text->characterRect(I).translated(-Origin));

        // A mark is a pixel that differs between the empty and the filled field, so frame and
        // background drop out.
        auto Marks = [&](const QRect& Area) {
            int Count = 0;
            for (int Y = 0; Y < Shown.height(); ++Y)
                for (int X = 0; X < Shown.width(); ++X)
                    if (Shown.pixel(X, Y) != Empty.pixel(X, Y) && Area.contains(X, Y)) ++Count;
            return Count;
        };
        const QRect Field = Line->rect();
        QRect Covered;
        for (size_t I = 0; I < Places.size(); ++I) {
            SCOPED_TRACE(I);
            ASSERT_FALSE(Places[I].isEmpty());
            if (I > 0) {
                // QRect's right() is the last column inside: a rectangle from 10 with width 6 ends
                // at 15, and the next must start at 16.
                EXPECT_EQ(Places[I].left(), Places[I - 1].right() + 1);
            }
            const QRect Visible = Places[I] & Field;
            // Letters scrolled out or cut by the edge may show nothing, and a space draws nothing,
            // so neither has to hold marks.
            if (Visible == Places[I] && !C.Text[int(I)].isSpace()) {
                EXPECT_GT(Marks(Places[I]), 0);
            }
            // Uniting gives the bounding rectangle, which would hide a gap; the check on
            // neighbours above rules gaps out.
            Covered |= Visible;
        }
        // Without this, a field that drew nothing would pass the next check as 0 equal to 0.
        EXPECT_GT(Marks(Field), 0);
        EXPECT_EQ(Marks(Covered), Marks(Field)) << "marks outside every character's rectangle";
        EXPECT_TRUE(Text->characterRect(int(C.Text.size())).isEmpty());
        EXPECT_TRUE(Text->characterRect(-1).isEmpty());
    }
}

// As a spin box steps: Up and Down one, Page Up and Page Down ten, stopping at 0 and 100.
TEST_F(Accessible, PageUpAndPageDownStepTheSpinnerByTenWithinItsRange) {
    struct Case {
        int From;
        int Key;
        std::string Shown;
    };
    // From 95, ten more would be 105, so it stops at 100; from 5, ten less stops at 0.
    const Case Cases[] = {
        {0, Qt::Key_PageUp, "10"},  {42, Qt::Key_PageUp, "52"},  {95, Qt::Key_PageUp, "100"},
        {100, Qt::Key_PageUp, "100"}, {42, Qt::Key_PageDown, "32"}, {5, Qt::Key_PageDown, "0"},
        {42, Qt::Key_Up, "43"},     {42, Qt::Key_Down, "41"},
    };
    QLineEdit* Line = WidgetOf<QLineEdit>(Edit);
    for (const Case& C : Cases) {
        SCOPED_TRACE(QKeySequence(C.Key).toString().toStdString() + " from " + std::to_string(C.From));
        UpDown->SetPosition(C.From);
        QKeyEvent Press(QEvent::KeyPress, C.Key, Qt::NoModifier);
        // sendEvent delivers straight to the field before it returns, so no focus is needed and
        // the text can be read at once.
        QCoreApplication::sendEvent(Line, &Press);
        EXPECT_EQ(Line->text().toStdString(), C.Shown);
    }
}

// A reader finds only what a person can see: no hidden control to focus or press, and no
// empty menu bar in a window without a menu.
TEST_F(Accessible, HiddenControlsAndAnEmptyMenuBarAreNotInTheTree) {
    auto* Hidden = Add<TBitBtn>(10, 90, 75, 25);
    Hidden->SetCaption("Снять");
    Hidden->SetVisible(false);
    QAccessibleInterface* Area = Client();
    for (int I = 0; I < Area->childCount(); ++I) {
        QAccessibleInterface* Child = Area->child(I);
        ASSERT_NE(Child, nullptr);
        EXPECT_NE(Child->text(QAccessible::Name).toStdString(), "Снять");
        // child and indexOfChild must skip the same hidden controls, or the two would number the
        // children differently.
        EXPECT_EQ(Area->indexOfChild(Child), I);
    }
    // Shows that the loop above did not pass merely because the tree was empty.
    EXPECT_NE(ChildNamed(QAccessible::Button, "Снять экран"), nullptr);

    QAccessibleInterface* Window = QAccessible::queryAccessibleInterface(QtWindow(*Form).Frame.get());
    // The client area is the only child; an empty menu bar would make a second.
    ASSERT_EQ(Window->childCount(), 1);
    EXPECT_EQ(Window->child(0), Area);
    EXPECT_EQ(Window->indexOfChild(Area), 0);
}

}  // namespace

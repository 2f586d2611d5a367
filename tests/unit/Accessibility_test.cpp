// What a screen reader is handed through Qt's accessibility interfaces (no bus here: the
// objects are asked directly), and the links between controls those objects follow.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include "ButtonComps.h"
#include "ComCtrls.h"
#include "ErrorBoxes.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "internal/ClientSurface.h"
#include "internal/NativeWidget.h"
#include "internal/Widgets.h"

using namespace platform;

namespace {

// A label standing for an edit with an up-down, and the flat button.
class Accessible : public ::testing::Test {
protected:
    void SetUp() override { Build(); }
    // Application outlives the fixture, so an error that a test leaves waiting, as the button test
    // does, is answered here and does not reach the next test.
    void TearDown() override {
        TBoxAnswerer Answerer;
        Answerer.Drain();
    }
    // A fresh form each time.
    void Build() {
        // The new form is made before the assignment destroys the old one. The raw pointers below
        // are then set again one by one; Clicks and OnClickAlso keep their values across a
        // rebuild.
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientWidth(220);
        Form->SetClientHeight(120);
        Label = Add<TLabel>(10, 5, 0, 0);
        Label->SetCaption("Интервал:");
        Edit = Add<TEdit>(10, 20, 100, 21);
        UpDown = Add<TUpDown>(0, 0, 16, 21);
        UpDown->SetAssociate(Edit);
        Label->SetFocusControl(Edit);
        Button = Add<TAOLButton>(10, 60, 145, 23);
        Button->SetCaption("Снять экран");
        Button->SetOnClick([this](TObject*) {
            // Counted before the extra handler runs, so a click whose handler throws still counts.
            ++Clicks;
            if (OnClickAlso) OnClickAlso();
        });
        Form->Show();
        // Lets the events queued by Show run before a test asks for interfaces.
        QCoreApplication::processEvents();
    }
    // A width of 0 or less keeps the control's own size and moves it only, and Height is then
    // ignored: the label above is placed at 10, 5 this way.
    template <class T>
    T* Add(int Left, int Top, int Width, int Height) {
        auto* Control = new T(Form.get());
        Control->SetParent(Form.get());
        if (Width > 0) Control->SetBounds(Left, Top, Width, Height);
        else Control->SetBounds(Left, Top, Control->Width(), Control->Height());
        return Control;
    }
    // The label and the button are looked up as children of this surface's interface, while the
    // edit is asked through its own QLineEdit.
    QAccessibleInterface* Client() { return QAccessible::queryAccessibleInterface(Form->Window()->Surface); }
    QAccessibleInterface* Field() { return QAccessible::queryAccessibleInterface(WidgetOf<QLineEdit>(Edit)); }
    // Looks through direct children only and returns the first whose role and name both match, or
    // null, so callers check the result before using it.
    QAccessibleInterface* ChildNamed(QAccessible::Role Role, const QString& Name) {
        QAccessibleInterface* Area = Client();
        for (int I = 0; I < Area->childCount(); ++I) {
            QAccessibleInterface* Child = Area->child(I);
            if (Child && Child->role() == Role && Child->text(QAccessible::Name) == Name) return Child;
        }
        return nullptr;
    }

    // The pointers below do not own their controls. A test that deletes one must not use that
    // pointer again until Build has set it.
    std::unique_ptr<TForm> Form;
    TLabel* Label = nullptr;
    TEdit* Edit = nullptr;
    TUpDown* UpDown = nullptr;
    TAOLButton* Button = nullptr;
    int Clicks = 0;
    std::function<void()> OnClickAlso;
};

// The fixture sets no range, so 0 to 100 is what the up-down starts with. A fraction goes to the
// nearest number (41.6 gives 42, where truncation would give 41), and a value that is not a number
// changes nothing.
TEST_F(Accessible, ValueSetOverTheBusIsTheNearestNumberWithinTheRange) {
    struct Case {
        const char* Name;
        double Wanted;
        QString Shown;
    };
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
        // Starting each case from 7 keeps the previous result from passing for this one, and is
        // what makes the last case show an unchanged value.
        UpDown->SetPosition(7);
        Value->setCurrentValue(C.Wanted);
        EXPECT_EQ(WidgetOf<QLineEdit>(Edit)->text(), C.Shown);
        EXPECT_EQ(Value->currentValue().toString(), C.Shown);
    }
}

// Whichever of the two goes first, the other keeps no pointer to it.
TEST_F(Accessible, LinksToADestroyedControlAreLetGo) {
    // The functions capture the fixture, not the controls, so they read the pointers as they stand
    // after the Build that precedes each call.
    struct Case {
        const char* Name;
        std::function<void()> DestroyAndCheck;
    };
    const Case Cases[] = {
        {"the field first",
         [this] {
             delete Edit;
             EXPECT_EQ(Label->FocusControl(), nullptr);
             EXPECT_EQ(UpDown->Associate(), nullptr);
             QAccessibleInterface* Name = ChildNamed(QAccessible::StaticText, "Интервал:");
             // A failed ASSERT here leaves only this function; the loop goes on to the next case.
             ASSERT_NE(Name, nullptr);
             EXPECT_TRUE(Name->relations(QAccessible::AllRelations).isEmpty());
             // Nothing is compared: the call must simply get through with the edit it used to
             // write to already gone.
             UpDown->SetPosition(3);
         }},
        {"the label and the up-down first",
         [this] {
             delete Label;
             delete UpDown;
             // The field's name came from the label, so with the label gone it is empty.
             EXPECT_EQ(Field()->text(QAccessible::Name), "");
             EXPECT_EQ(Field()->role(), QAccessible::EditableText);
             delete Edit;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case destroys controls, so the next needs a form with all of them in place.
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

    // The exception must not come out of doAction, which would fail the test. It has to end up in
    // the queue with its text unchanged.
    OnClickAlso = [] { throw Exception("Cannot create file 2.jpg"); };
    Actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Clicks, 2);
    // No events run after the press, so the error is still queued and not yet shown.
    ASSERT_EQ(Application->PendingErrors().size(), 1u);
    EXPECT_EQ(Application->PendingErrors().front(), "Cannot create file 2.jpg");
}

}  // namespace

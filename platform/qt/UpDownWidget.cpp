// The native spinner: two arrow buttons that step it, and the Up, Down, Page Up and Page Down
// keys of its associated edit.
#include "NativeWidget.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include "ComCtrls.h"

namespace platform {

namespace {
// Two arrow buttons stacked in the control's rectangle; holding one repeats. Also watches the
// associated edit for the Up, Down, Page Up and Page Down keys.
class TUpDownWidget : public QWidget {
public:
    TUpDownWidget(const TUpDown* Owner, std::function<void(int Steps)> Step)
        : FOwner(Owner), FStep(std::move(Step)), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
        Setup(FUp, Qt::UpArrow, +1);
        Setup(FDown, Qt::DownArrow, -1);
    }

    // The associated edit's widget, while it exists. Held as a plain object: its own events
    // pass the filter while it is being destroyed, when it is a QLineEdit no more.
    QPointer<QObject> Buddy;

    void SetBuddy(QLineEdit* Edit) {
        if (Buddy) Buddy->removeEventFilter(this);
        Buddy = Edit;
        if (Buddy) Buddy->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int Half = height() / 2;
        FUp->setGeometry(0, 0, width(), Half);
        FDown->setGeometry(0, Half, width(), height() - Half);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched != Buddy.data() || Event->type() != QEvent::KeyPress || !FOwner->ArrowKeys()) return false;
        const int Steps = StepsOfKey(static_cast<QKeyEvent*>(Event)->key());
        if (Steps == 0) return false;
        StepBy(Steps);
        return true;
    }

private:
    // Up and Down one step, Page Up and Page Down ten, as a spin box steps; other keys none.
    static int StepsOfKey(int Key) {
        switch (Key) {
            case Qt::Key_Up: return +1;
            case Qt::Key_Down: return -1;
            case Qt::Key_PageUp: return +PageSteps;
            case Qt::Key_PageDown: return -PageSteps;
            default: return 0;
        }
    }
    static constexpr int PageSteps = 10;

    void Setup(QToolButton* Button, Qt::ArrowType Arrow, int Direction) {
        Button->setArrowType(Arrow);
        Button->setAutoRepeat(true);
        Button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(Button, &QToolButton::clicked, [this, Direction] { StepBy(Direction); });
    }
    void StepBy(int Steps) { FStep(Steps); }

    const TUpDown* FOwner;
    std::function<void(int Steps)> FStep;
    QToolButton* FUp;
    QToolButton* FDown;
};

class TQtUpDown : public TQtNative<TNativeUpDown> {
public:
    TQtUpDown(TUpDown& Owner, std::function<void(int Steps)> Step)
        : TQtNative(new TUpDownWidget(&Owner, std::move(Step)), Owner) {
        KeepTextReadable(Widget);
    }
    // Lets go of the edit's keys.
    ~TQtUpDown() override { SetBuddy(nullptr); }

    void SetBuddy(TNativeEdit* Edit) override {
        if (auto* UpDown = static_cast<TUpDownWidget*>(Widget.data()))
            UpDown->SetBuddy(qobject_cast<QLineEdit*>(WidgetOfNative(Edit)));
    }
    bool HasBuddy() const override {
        const auto* UpDown = static_cast<const TUpDownWidget*>(Widget.data());
        return UpDown && UpDown->Buddy;
    }
};

}  // namespace

std::unique_ptr<TNativeUpDown> NewNativeUpDown(TUpDown& Owner, std::function<void(int Steps)> Step) {
    return std::make_unique<TQtUpDown>(Owner, std::move(Step));
}

}  // namespace platform

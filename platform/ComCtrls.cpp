/*
 * Puts two arrow buttons beside an associated edit and steps the number in it. An arrow click, or
 * Up or Down pressed in the edit, goes through StepBy to Step, which reads Position, adds the
 * increment and has SetPosition store the result and write it to the edit. The control's widget is
 * also the event filter on that edit, so it is taken off when the association changes or the
 * control is destroyed.
 */
#include "ComCtrls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include "StdCtrls.h"
#include "internal/Dispatch.h"
#include "internal/Widgets.h"

namespace {
// Two arrow buttons stacked in the control's rectangle; holding one repeats. Also watches the
// associated edit for the Up and Down keys.
class TUpDownWidget : public QWidget {
public:
    explicit TUpDownWidget(TUpDown* Owner) : FOwner(Owner), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
        Setup(FUp, Qt::UpArrow, +1);
        Setup(FDown, Qt::DownArrow, -1);
    }

    // The associated edit's widget, while it exists.
    QPointer<QLineEdit> Buddy;

protected:
    void resizeEvent(QResizeEvent*) override {
        // An odd height gives the spare pixel to the lower button: 25 splits into 12 and 13.
        const int Half = height() / 2;
        FUp->setGeometry(0, 0, width(), Half);
        FDown->setGeometry(0, Half, width(), height() - Half);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched != Buddy.data() || Event->type() != QEvent::KeyPress || !FOwner->ArrowKeys()) return false;
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key != Qt::Key_Up && Key != Qt::Key_Down) return false;
        StepBy(Key == Qt::Key_Up ? +1 : -1);
        // Consumes the key, so the edit itself never acts on it.
        return true;
    }

private:
    void Setup(QToolButton* Button, Qt::ArrowType Arrow, int Direction) {
        Button->setArrowType(Arrow);
        Button->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus where it was, such as in the edit.
        Button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(Button, &QToolButton::clicked, [this, Direction] { StepBy(Direction); });
    }
    void StepBy(int Direction) {
        TUpDown* Owner = FOwner;
        // Run through Dispatch, so an exception from the step ends in the application's error box
        // instead of unwinding into Qt.
        Dispatch([Owner, Direction] { Owner->Step(Direction); });
    }

    TUpDown* FOwner;
    QToolButton* FUp;
    QToolButton* FDown;
};

// The cast holds because the constructor installs a TUpDownWidget as the native widget.
TUpDownWidget* UpDownWidget(const TUpDown* Control) { return static_cast<TUpDownWidget*>(WidgetOf<QWidget>(Control)); }
}  // namespace

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
    SetNative(std::make_unique<TNativeWidget>(new TUpDownWidget(this)));
    SetBounds(0, 0, 17, 25);
}

TUpDown::~TUpDown() {
    TUpDownWidget* Widget = UpDownWidget(this);
    if (Widget && Widget->Buddy) Widget->Buddy->removeEventFilter(Widget);
}

// The filter comes off the old edit before Buddy is overwritten, as Buddy is the way to reach it.
// Null ends the association, and Attach then does nothing.
void TUpDown::SetAssociate(TEdit* Value) {
    TUpDownWidget* Widget = UpDownWidget(this);
    if (Widget && Widget->Buddy) Widget->Buddy->removeEventFilter(Widget);
    FAssociate = Value;
    if (Widget) Widget->Buddy = Value ? WidgetOf<QLineEdit>(Value) : nullptr;
    if (Widget && Widget->Buddy) Widget->Buddy->installEventFilter(Widget);
    Attach();
}

void TUpDown::SetMin(int Value) { FMin = Value; }
void TUpDown::SetMax(int Value) { FMax = Value; }

// The number the edit shows (typed values included), kept within Min and Max; the stored
// position when the edit holds no number.
int TUpDown::Position() const {
    int Value = FPosition;
    TUpDownWidget* Widget = UpDownWidget(this);
    if (FAssociate && Widget && Widget->Buddy) {
        try {
            Value = StrToInt(FAssociate->Text());
        } catch (const EConvertError&) {
        }
    }
    // Ordering the bounds first keeps std::clamp defined when Min exceeds Max: 10 and 0 still mean
    // 0 to 10.
    return std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
}

void TUpDown::SetPosition(int Value) {
    FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
    TUpDownWidget* Widget = UpDownWidget(this);
    if (FAssociate && Widget && Widget->Buddy) FAssociate->SetText(IntToStr(FPosition));
}

void TUpDown::SetArrowKeys(bool Value) { FArrowKeys = Value; }

void TUpDown::Step(int Direction) {
    // Summed in 64 bits, so a position near the int limit cannot overflow before the range checks.
    int64_t Next = int64_t(Position()) + int64_t(Direction) * FIncrement;
    // Wrapping lands on the opposite bound and drops the overshoot: with 0 to 100, 98 plus 5 gives
    // 0, not 3.
    if (Next > FMax) Next = FWrap ? FMin : FMax;
    if (Next < FMin) Next = FWrap ? FMax : FMin;
    SetPosition(int(Next));
}

// Against the edit's right edge, as tall as the edit, showing the position.
void TUpDown::Attach() {
    if (!FAssociate) return;
    SetBounds(FAssociate->Left() + FAssociate->Width(), FAssociate->Top(), Width(), FAssociate->Height());
    // Replaces whatever text the edit held with the stored position, clamped to the current
    // bounds.
    SetPosition(FPosition);
}

const TClassInfo& TUpDown::StaticClassInfo() {
    static const TClassInfo Info =
        TClassBuilder<TUpDown>("TUpDown", &TWinControl::StaticClassInfo())
            .Property("Associate",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          auto* UpDown = static_cast<TUpDown*>(I);
                          R.Reference(V, [UpDown, V, &R](TComponent* Found) {
                              auto* Edit = dynamic_cast<TEdit*>(Found);
                              if (!Edit) R.Fail(V, V.Str + " is not an edit");
                              UpDown->SetAssociate(Edit);
                          });
                      })
            .Int("Min", &TUpDown::SetMin)
            .Int("Max", &TUpDown::SetMax)
            .Int("Position", &TUpDown::SetPosition)
            .Int("Increment", &TUpDown::SetIncrement)
            .Bool("Wrap", &TUpDown::SetWrap)
            .Bool("ArrowKeys", &TUpDown::SetArrowKeys)
            .Build();
    return Info;
}

static TClassRegistrar RegisterUpDown(TUpDown::StaticClassInfo());

#include "Accessibility.h"
#include "AccessibilityHooks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QTextLayout>
#include <QtMath>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
#include "ClientSurface.h"
#include "ComCtrls.h"
#include "Dispatch.h"
#include "FocusHolder.h"
#include "Forms.h"
#include "NativeWidget.h"
#include "QtConversions.h"
#include "StdCtrls.h"
#include "Widgets.h"

namespace platform {

namespace {
using TRelations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

QAccessible::Role QtRole(TAccessibleRole Role) {
    switch (Role) {
        case arStaticText: return QAccessible::StaticText;
        case arPushButton: return QAccessible::Button;
        case arNone: break;
    }
    return QAccessible::NoRole;
}

// A windowed control's widget, or the widget holding a windowless one's keyboard focus.
QWidget* WidgetOfControl(const TControl* Control) { return Control ? WidgetOfNative(NativeOf(*Control)) : nullptr; }

QAccessibleInterface* InterfaceOf(TControl* Control) {
    if (!Control) return nullptr;
    if (QWidget* Widget = WidgetOfControl(Control)) return QAccessible::queryAccessibleInterface(Widget);
    TClientSurface* Surface = SurfaceOf(Control);
    if (!Surface || !dynamic_cast<TGraphicControl*>(Control) || Control->AccessibleRole() == arNone) return nullptr;
    return Surface->AccessibleFor(Control);
}

// The first control on Control's form that Match picks, or nullptr.
template <class T, class Pick>
T* FindOnForm(const TControl* Control, Pick Match) {
    TForm* Form = Control->ParentForm();
    if (!Form) return nullptr;
    for (TControl* Child : Form->Controls())
        if (auto* Found = dynamic_cast<T*>(Child); Found && Match(Found)) return Found;
    return nullptr;
}

TLabel* LabelFor(const TControl* Control) {
    return FindOnForm<TLabel>(Control, [Control](const TLabel* Label) { return Label->FocusControl() == Control; });
}

TUpDown* UpDownFor(const TEdit* Edit) {
    return FindOnForm<TUpDown>(Edit, [Edit](const TUpDown* UpDown) { return UpDown->Associate() == Edit; });
}

// A label names the control it stands for, which is labelled by it.
TRelations RelationsOf(TControl* Control, QAccessible::Relation Match) {
    TRelations Found;
    auto* Label = dynamic_cast<TLabel*>(Control);
    if (Label && (Match & QAccessible::Labelled))
        if (QAccessibleInterface* Field = InterfaceOf(Label->FocusControl())) Found.append({Field, QAccessible::Labelled});
    if (Match & QAccessible::Label)
        if (QAccessibleInterface* Name = InterfaceOf(LabelFor(Control))) Found.append({Name, QAccessible::Label});
    return Found;
}

// A screen reader's press is a click, through the one dispatch point.
void Press(TControl* Control) {
    DispatchEvent([Control] { Control->Click(); });
}

QRect ScreenRect(const TControl* Control) {
    TClientSurface* Surface = SurfaceOf(Control);
    if (!Surface) return QRect();
    const QRect Place = SurfaceRect(Control);
    return QRect(Surface->mapToGlobal(Place.topLeft()), Place.size());
}

// A windowless control that takes no keyboard focus (a label): an object of its own, backed
// by no widget.
class TWindowlessAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit TWindowlessAccessible(TControl* Control) : FControl(Control) {}

    bool isValid() const override { return SurfaceOf(FControl) != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        TClientSurface* Surface = SurfaceOf(FControl);
        return Surface ? Surface->window()->windowHandle() : nullptr;
    }
    TRelations relations(QAccessible::Relation Match) const override { return RelationsOf(FControl, Match); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(SurfaceOf(FControl)); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text Kind) const override {
        return Kind == QAccessible::Name ? ToQString(FControl->AccessibleName()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return ScreenRect(FControl); }
    QAccessible::Role role() const override { return QtRole(FControl->AccessibleRole()); }
    QAccessible::State state() const override {
        QAccessible::State State;
        const TClientSurface* Surface = SurfaceOf(FControl);
        State.invisible = !FControl->Visible() || !Surface || !Surface->isVisible();
        return State;
    }
    void* interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::ActionInterface && FControl->AccessibleRole() == arPushButton)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& Name) override {
        if (Name == pressAction()) Press(FControl);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TControl* FControl;
};

// A windowless control that takes the keyboard focus (the flat button): the object of the
// widget holding its focus, with the control's role, name and press.
class TFocusHolderAccessible : public QAccessibleWidget {
public:
    explicit TFocusHolderAccessible(TFocusHolder* Holder)
        : QAccessibleWidget(Holder, QtRole(Holder->Control()->AccessibleRole())), FControl(Holder->Control()) {}
    QString text(QAccessible::Text Kind) const override {
        return Kind == QAccessible::Name ? ToQString(FControl->AccessibleName()) : QAccessibleWidget::text(Kind);
    }
    TRelations relations(QAccessible::Relation Match) const override {
        return QAccessibleWidget::relations(Match) + RelationsOf(FControl, Match);
    }
    QStringList actionNames() const override {
        QStringList Names = QAccessibleWidget::actionNames();
        if (FControl->AccessibleRole() == arPushButton) Names << pressAction();
        return Names;
    }
    void doAction(const QString& Name) override {
        if (Name == pressAction() && FControl->AccessibleRole() == arPushButton)
            Press(FControl);
        else
            QAccessibleWidget::doAction(Name);
    }

private:
    TControl* FControl;
};

// A window: the parts of it that show (an empty menu bar is hidden, and left out).
// A reader's view of a list of children: by index, and the index of one.
QAccessibleInterface* ChildAt(const std::vector<QAccessibleInterface*>& All, int Index) {
    return Index >= 0 && Index < int(All.size()) ? All[size_t(Index)] : nullptr;
}

int IndexIn(const std::vector<QAccessibleInterface*>& All, const QAccessibleInterface* Child) {
    const auto Found = std::find(All.begin(), All.end(), Child);
    return Found == All.end() ? -1 : int(Found - All.begin());
}

class TFrameAccessible : public QAccessibleWidget {
public:
    explicit TFrameAccessible(TFrameWidget* Frame) : QAccessibleWidget(Frame, QAccessible::Window) {}

    int childCount() const override { return int(Children().size()); }
    QAccessibleInterface* child(int Index) const override { return ChildAt(Children(), Index); }
    int indexOfChild(const QAccessibleInterface* Child) const override { return IndexIn(Children(), Child); }

private:
    std::vector<QAccessibleInterface*> Children() const {
        std::vector<QAccessibleInterface*> All;
        for (QObject* Object : widget()->children()) {
            auto* Part = qobject_cast<QWidget*>(Object);
            if (!Part || Part->isWindow() || Part->isHidden()) continue;
            if (QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(Part)) All.push_back(Interface);
        }
        return All;
    }
};

// What the form has to say. Orca drops every label's name change (and any object's but the
// focused one's), but speaks a notification that shows, so news is told that way. Out of sight
// until the first news; then it holds the latest.
class TNoticeAccessible : public QAccessibleInterface {
public:
    explicit TNoticeAccessible(TClientSurface* Surface) : FSurface(Surface) {}

    void SetNews(const QString& News) { FNews = News; }

    bool isValid() const override { return !FSurface.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FSurface ? FSurface->window()->windowHandle() : nullptr; }
    TRelations relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FSurface.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text Kind) const override { return Kind == QAccessible::Name ? FNews : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return QRect(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State State;
        State.invisible = FNews.isEmpty() || !FSurface || !FSurface->isVisible();
        return State;
    }

private:
    QPointer<TClientSurface> FSurface;
    QString FNews;
};

// The client area: the form's controls in creation order, then the form's notice.
class TSurfaceAccessible : public QAccessibleWidget {
public:
    explicit TSurfaceAccessible(TClientSurface* Surface) : QAccessibleWidget(Surface, QAccessible::Client) {}
    ~TSurfaceAccessible() override {
        if (FNotice) QAccessible::deleteAccessibleInterface(FNotice);
    }

    // Shows the notice with News, which a listening reader then speaks.
    void Announce(const QString& News) {
        TNoticeAccessible* Shown = Notice();
        Shown->SetNews(News);
        QAccessibleEvent Event(Shown, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&Event);
    }

    int childCount() const override { return int(Children().size()); }
    QAccessibleInterface* child(int Index) const override { return ChildAt(Children(), Index); }
    int indexOfChild(const QAccessibleInterface* Child) const override { return IndexIn(Children(), Child); }
    // Windowed controls lie above windowless ones, and later windowless ones above earlier.
    QAccessibleInterface* childAt(int X, int Y) const override {
        QAccessibleInterface* Found = nullptr;
        for (QAccessibleInterface* Child : Children()) {
            if (Child->state().invisible || !Child->rect().contains(X, Y)) continue;
            if (Child->object() && !dynamic_cast<TFocusHolder*>(Child->object())) return Child;
            Found = Child;
        }
        return Found;
    }

private:
    // Left out: hidden controls (a reader must not find, focus or press what a person cannot),
    // pictures that decorate, an up-down (its edit stands for both) and controls nested in
    // other windowed ones.
    std::vector<QAccessibleInterface*> Children() const {
        TClientSurface* Surface = this->Surface();
        std::vector<QAccessibleInterface*> All;
        for (TControl* Control : Surface->Form()->Controls()) {
            if (!Control->Visible()) continue;
            if (auto* UpDown = dynamic_cast<TUpDown*>(Control); UpDown && UpDown->Associate()) continue;
            const QWidget* Widget = WidgetOfControl(Control);
            if (Widget && Widget->parentWidget() != Surface) continue;
            if (QAccessibleInterface* Interface = InterfaceOf(Control)) All.push_back(Interface);
        }
        All.push_back(Notice());
        return All;
    }
    TNoticeAccessible* Notice() const {
        if (!FNotice) FNotice = QAccessible::registerAccessibleInterface(new TNoticeAccessible(Surface()));
        return static_cast<TNoticeAccessible*>(QAccessible::accessibleInterface(FNotice));
    }
    TClientSurface* Surface() const { return static_cast<TClientSurface*>(widget()); }

    mutable QAccessible::Id FNotice = 0;
};

// A single-line edit named after its label; with an up-down, one spin button with a value.
// Qt's own line-edit object cannot be extended, so its text interfaces are given here.
class TEditAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface,
                        public QAccessibleValueInterface {
public:
    TEditAccessible(QLineEdit* Line, TEdit* Edit) : QAccessibleWidget(Line, QAccessible::EditableText), FEdit(Edit) {}

    // Asked each time: the up-down may be attached after Qt first asked about the edit.
    QAccessible::Role role() const override { return UpDownFor(FEdit) ? QAccessible::SpinBox : QAccessible::EditableText; }
    QString text(QAccessible::Text Kind) const override {
        if (Kind == QAccessible::Value) return Line()->text();
        if (Kind == QAccessible::Name)
            if (const TLabel* Label = LabelFor(FEdit)) return ToQString(Label->Caption());
        return QAccessibleWidget::text(Kind);
    }
    TRelations relations(QAccessible::Relation Match) const override {
        return QAccessibleWidget::relations(Match) + RelationsOf(FEdit, Match);
    }
    // With its up-down: from the edit's left edge to the spinner's right one.
    QRect rect() const override {
        QRect Area = QAccessibleWidget::rect();
        if (const TUpDown* UpDown = UpDownFor(FEdit))
            if (const QWidget* Spinner = WidgetOfControl(UpDown); Spinner && Spinner->isVisible())
                Area |= QRect(Spinner->mapToGlobal(QPoint(0, 0)), Spinner->size());
        return Area;
    }
    QAccessible::State state() const override {
        QAccessible::State State = QAccessibleWidget::state();
        State.editable = !Line()->isReadOnly();
        State.selectableText = true;
        return State;
    }
    void* interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (Type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        if (Type == QAccessible::ValueInterface && UpDownFor(FEdit)) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    // Text.
    void selection(int, int* Start, int* End) const override {
        *Start = *End = Line()->cursorPosition();
        if (!Line()->hasSelectedText()) return;
        *Start = Line()->selectionStart();
        *End = Line()->selectionEnd();
    }
    int selectionCount() const override { return Line()->hasSelectedText() ? 1 : 0; }
    void addSelection(int Start, int End) override { setSelection(0, Start, End); }
    void removeSelection(int) override { Line()->deselect(); }
    void setSelection(int, int Start, int End) override { Line()->setSelection(Start, End - Start); }
    int cursorPosition() const override { return Line()->cursorPosition(); }
    void setCursorPosition(int Position) override { Line()->setCursorPosition(Position); }
    QString text(int Start, int End) const override { return Line()->text().mid(Start, End - Start); }
    int characterCount() const override { return int(Line()->text().size()); }
    // Where the character is drawn: Qt lays the field's text out in one line, placed in the
    // widget as its cursor rectangle tells (margins, frame and scroll included).
    QRect characterRect(int Offset) const override {
        const QString Shown = Line()->displayText();
        if (Offset < 0 || Offset >= Shown.size()) return QRect();
        QTextLayout Layout(Shown, Line()->font());
        Layout.beginLayout();
        const QTextLine Text = Layout.createLine();
        Layout.endLayout();
        const int Left = qRound(Text.cursorToX(Offset));
        const int Right = qRound(Text.cursorToX(Offset + 1));
        const int Cursor = qRound(Text.cursorToX(Line()->cursorPosition()));
        const QRect CursorRect = Line()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int Origin = CursorRect.left() + CursorMargin - Cursor;
        const QRect Place(std::min(Left, Right) + Origin, CursorRect.top(), std::abs(Right - Left), qCeil(Text.height()));
        return QRect(Line()->mapToGlobal(Place.topLeft()), Place.size());
    }
    int offsetAtPoint(const QPoint& Point) const override { return Line()->cursorPositionAt(Line()->mapFromGlobal(Point)); }
    void scrollToSubstring(int, int) override {}
    QString attributes(int Offset, int* Start, int* End) const override {
        *Start = *End = Offset;
        return QString();
    }
    // Editable text, through the widget so the field's own rules and change events apply.
    void deleteText(int Start, int End) override { Replace(Start, End, QString()); }
    void insertText(int Offset, const QString& Text) override { Replace(Offset, Offset, Text); }
    void replaceText(int Start, int End, const QString& Text) override { Replace(Start, End, Text); }
    // Value: the up-down's, set as its arrows set it.
    QVariant currentValue() const override { return UpDownFor(FEdit) ? UpDownFor(FEdit)->Position() : 0; }
    // The bus carries a double: the nearest whole number; not a number changes nothing.
    void setCurrentValue(const QVariant& Value) override {
        TUpDown* UpDown = UpDownFor(FEdit);
        const double Wanted = Value.toDouble();
        if (!UpDown || std::isnan(Wanted)) return;
        const int Number = int(std::clamp(std::round(Wanted), double(INT_MIN), double(INT_MAX)));
        DispatchEvent([UpDown, Number] { UpDown->SetPosition(Number); });
    }
    QVariant maximumValue() const override { return UpDownFor(FEdit) ? UpDownFor(FEdit)->Max() : 0; }
    QVariant minimumValue() const override { return UpDownFor(FEdit) ? UpDownFor(FEdit)->Min() : 0; }
    QVariant minimumStepSize() const override { return UpDownFor(FEdit) ? UpDownFor(FEdit)->Increment() : 0; }

private:
    // Qt's cursor rectangle starts this far left of the cursor's column.
    static constexpr int CursorMargin = 5;
    QLineEdit* Line() const { return static_cast<QLineEdit*>(widget()); }
    void Replace(int Start, int End, const QString& Text) {
        QString All = Line()->text();
        Start = std::clamp(Start, 0, int(All.size()));
        End = std::clamp(End, Start, int(All.size()));
        All.replace(Start, End - Start, Text);
        Line()->setText(All);
    }
    TEdit* FEdit;
};

QAccessibleInterface* Factory(const QString&, QObject* Object) {
    if (auto* Frame = dynamic_cast<TFrameWidget*>(Object)) return new TFrameAccessible(Frame);
    if (auto* Surface = dynamic_cast<TClientSurface*>(Object)) return new TSurfaceAccessible(Surface);
    if (auto* Holder = dynamic_cast<TFocusHolder*>(Object)) return new TFocusHolderAccessible(Holder);
    if (auto* Line = qobject_cast<QLineEdit*>(Object))
        if (auto* Edit = dynamic_cast<TEdit*>(TWidgetHolder::ControlOf(Line))) return new TEditAccessible(Line, Edit);
    return nullptr;
}

void Tell(QAccessibleInterface* Interface, QAccessible::Event Kind) {
    if (!Interface) return;
    QAccessibleEvent Event(Interface, Kind);
    QAccessible::updateAccessibility(&Event);
}
}  // namespace

void InstallAccessibility() {
    static const bool Installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)Installed;
}

QAccessibleInterface* NewWindowlessAccessible(TControl* Control) { return new TWindowlessAccessible(Control); }

namespace {
class TQtAccessibilityHooks : public TAccessibilityHooks {
public:
    void NameChanged(const TControl& Control) override;
    void ValueChanged(const TUpDown& UpDown) override;
};

void TQtAccessibilityHooks::NameChanged(const TControl& Changed) {
    if (!QAccessible::isActive()) return;
    const TControl* Control = &Changed;
    Tell(InterfaceOf(const_cast<TControl*>(Control)), QAccessible::NameChanged);
    const auto* Label = dynamic_cast<const TLabel*>(Control);
    if (!Label) return;
    // A label's field is named after it.
    Tell(InterfaceOf(Label->FocusControl()), QAccessible::NameChanged);
    // A label that changes under a person's action (a click, a key, a reader's press) is news
    // to them; a timer's changes are not told, or a series would talk over all else.
    TClientSurface* Surface = SurfaceOf(Control);
    if (!Surface || !Surface->isVisible() || !Control->Visible() || DispatchedOrigin() != TEventOrigin::User) return;
    if (auto* Area = dynamic_cast<TSurfaceAccessible*>(QAccessible::queryAccessibleInterface(Surface)))
        Area->Announce(ToQString(Label->Caption()));
}

void TQtAccessibilityHooks::ValueChanged(const TUpDown& UpDown) {
    if (!QAccessible::isActive() || !UpDown.Associate()) return;
    QWidget* Line = WidgetOfControl(UpDown.Associate());
    if (!Line) return;
    QAccessibleValueChangeEvent Event(QAccessible::queryAccessibleInterface(Line), UpDown.Position());
    QAccessible::updateAccessibility(&Event);
}
}  // namespace

TAccessibilityHooks& Accessibility() {
    static TQtAccessibilityHooks Hooks;
    return Hooks;
}

}  // namespace platform

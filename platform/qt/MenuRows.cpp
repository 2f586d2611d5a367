#include "MenuRows.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include "MenuKeys.h"

namespace platform {

TMenuRows::TMenuRows(QMenuBar* First, QWidget* Frame) : QObject(Frame), FFrame(Frame), FRows{First} {
    First->installEventFilter(this);
}

QMenuBar* TMenuRows::NewRow() {
    auto* Row = new QMenuBar(FFrame);
    Row->setNativeMenuBar(false);
    UseMenuRowFromKeyboard(Row, FFrame);
    platform::LetAltReach(Row, false);
    Row->installEventFilter(this);
    FRows.push_back(Row);
    return Row;
}

// A bar's size hint is the width of all its entries side by side: an entry goes on the current
// row while that stays within the width, else it starts the next row.
int TMenuRows::Arrange(int Width) {
    Gather();
    const QList<QAction*> Entries = FRows.front()->actions();
    for (QAction* Entry : Entries) FRows.front()->removeAction(Entry);
    size_t Current = 0;
    for (QAction* Entry : Entries) {
        QMenuBar* Row = FRows[Current];
        Row->addAction(Entry);
        if (Row->actions().size() > 1 && Row->sizeHint().width() > Width) {
            Row->removeAction(Entry);
            ++Current;
            Row = Current < FRows.size() ? FRows[Current] : NewRow();
            Row->addAction(Entry);
        }
        Watch(Entry);
    }
    int Top = 0;
    for (QMenuBar* Row : FRows) {
        const bool Used = !Row->actions().isEmpty();
        const int Height = Used ? Row->sizeHint().height() : 0;
        Row->setGeometry(0, Top, Width, Height);
        Row->setVisible(Used);
        Top += Height;
    }
    return Top;
}

void TMenuRows::Gather() {
    for (size_t I = 1; I < FRows.size(); ++I) {
        for (QAction* Entry : FRows[I]->actions()) {
            FRows[I]->removeAction(Entry);
            FRows.front()->addAction(Entry);
        }
    }
}

void TMenuRows::Watch(QAction* Entry) {
    if (std::find(FEntries.begin(), FEntries.end(), Entry) != FEntries.end()) return;
    FEntries.push_back(Entry);
    if (QMenu* Menu = Entry->menu()) Menu->installEventFilter(this);
    QObject::connect(Entry, &QObject::destroyed, this, [this, Entry] { std::erase(FEntries, Entry); });
}

int TMenuRows::RowOf(const QAction* Entry) const {
    for (size_t I = 0; I < FRows.size(); ++I)
        if (FRows[I]->actions().contains(Entry)) return int(I);
    return -1;
}

// Left and Right at a row's ends go on to the row before or after it (round from the last to
// the first), for the bar in keyboard mode and for a menu open from it alike; a row left in
// keyboard mode gives Alt back to the first row.
bool TMenuRows::eventFilter(QObject* Watched, QEvent* Event) {
    auto* Row = qobject_cast<QMenuBar*>(Watched);
    if (Row && Event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason) {
        GiveAltTo(FRows.front());
        return false;
    }
    if (FMoving || Event->type() != QEvent::KeyPress) return false;
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key != Qt::Key_Left && Key != Qt::Key_Right) return false;
    if (Row) return Row->hasFocus() && CrossesRow(Row, Key, false);
    auto* Menu = qobject_cast<QMenu*>(Watched);
    if (!Menu || (Key == Qt::Key_Right && Menu->activeAction() && Menu->activeAction()->menu())) return false;
    const int Index = RowOf(Menu->menuAction());
    return Index >= 0 && CrossesRow(FRows[size_t(Index)], Key, true);
}

bool TMenuRows::CrossesRow(QMenuBar* Row, int Key, bool FromMenu) {
    const auto Used =
        size_t(std::count_if(FRows.begin(), FRows.end(), [](QMenuBar* R) { return !R->actions().isEmpty(); }));
    const QList<QAction*> Entries = Row->actions();
    const QAction* Active = Row->activeAction();
    if (Used < 2 || Entries.isEmpty() || !Active) return false;
    const bool Forward = Key == Qt::Key_Right;
    if (Active != (Forward ? Entries.last() : Entries.first())) return false;
    const auto Index = size_t(RowOf(Entries.first()));
    FMoving = true;
    LeaveRow(Row);
    EnterRow(int(Forward ? (Index + 1) % Used : (Index + Used - 1) % Used), !Forward, FromMenu);
    FMoving = false;
    return true;
}

// Its menu closed and, if it then holds the keyboard, out of keyboard mode.
void TMenuRows::LeaveRow(QMenuBar* Row) {
    if (QAction* Active = Row->activeAction(); Active && Active->menu() && Active->menu()->isVisible())
        Active->menu()->hide();
    if (!Row->hasFocus()) return;
    GiveAltTo(Row);
    ToggleMenuKeyboardMode(Row);
}

// From a menu to an entry with a menu: that menu opens. Otherwise the row takes the keyboard at
// its first entry, or at its last one when Left brought the keyboard there.
void TMenuRows::EnterRow(int Index, bool AtEnd, bool Open) {
    QMenuBar* Row = FRows[size_t(Index)];
    QAction* Entry = AtEnd ? Row->actions().last() : Row->actions().first();
    if (Open && Entry->menu()) {
        Row->setActiveAction(Entry);
        return;
    }
    GiveAltTo(Row);
    ToggleMenuKeyboardMode(Row);
    if (AtEnd && Row->actions().size() > 1) {
        QKeyEvent Left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(Row, &Left);
    }
}

void TMenuRows::GiveAltTo(const QMenuBar* Row) {
    for (QMenuBar* Each : FRows) platform::LetAltReach(Each, Each == Row);
}

}  // namespace platform

// The Qt widgets of windowed controls.
#include "FieldView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <vector>
#include "ClientSurface.h"
#include "NativeWidget.h"
#include "Widgets.h"

namespace field {

namespace {
// Reads and drives the Qt widgets behind windowed controls. The functions first turn a control
// into its widget, through WidgetFor for what a plain QWidget can tell and through LineOf for
// edits. Typing, keys and pasting go straight to the line edit as events, so they are handled
// before the call returns and do not depend on which widget has the focus. The arrow functions
// share ArrowButtons, which searches the spinner's children.
QWidget* WidgetFor(platform::TControl& Control) { return platform::WidgetOf<QWidget>(&Control); }
QLineEdit* LineOf(platform::TControl& Edit) { return platform::WidgetOf<QLineEdit>(&Edit); }

// Up arrows go to the front and the others to the back, so one of each gives {up, down} in
// whatever order Qt lists the children; ArrowsRepeat relies on this.
std::vector<QToolButton*> ArrowButtons(platform::TControl& UpDown) {
    std::vector<QToolButton*> Found;
    for (QToolButton* Arrow : WidgetFor(UpDown)->findChildren<QToolButton*>())
        (Arrow->arrowType() == Qt::UpArrow ? Found.insert(Found.begin(), Arrow) : Found.insert(Found.end(), Arrow));
    return Found;
}
}  // namespace

platform::TRect Bounds(platform::TControl& Control) {
    const QRect Area = WidgetFor(Control)->geometry();
    // QRect::right() is left + width - 1, so the exclusive edges are added up here: left 10 and
    // width 50 give 60, not 59.
    return {Area.left(), Area.top(), Area.left() + Area.width(), Area.top() + Area.height()};
}

bool OnClientArea(platform::TControl& Control, platform::TForm& Form) {
    return WidgetFor(Control)->parentWidget() == platform::QtWindow(Form).Surface;
}

bool Shown(platform::TControl& Control) { return WidgetFor(Control)->isVisible(); }
bool Enabled(platform::TControl& Control) { return WidgetFor(Control)->isEnabled(); }
// pixelSize() is -1 for a font whose size was set in points.
int FontHeight(platform::TControl& Control) { return WidgetFor(Control)->font().pixelSize(); }
bool FontBold(platform::TControl& Control) { return WidgetFor(Control)->font().bold(); }
std::string Caption(platform::TControl& Control) { return platform::WidgetOf<QPushButton>(&Control)->text().toStdString(); }

bool FollowedBy(platform::TControl& Control, platform::TControl& Next) {
    return WidgetFor(Control)->nextInFocusChain() == WidgetFor(Next);
}

void Type(platform::TControl& Edit, const std::string& Text) {
    for (const QChar Letter : QString::fromStdString(Text)) {
        // Key code 0 leaves the text as all there is to insert. A character beyond U+FFFF takes
        // two events, one for each UTF-16 unit.
        QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(Letter));
        QApplication::sendEvent(LineOf(Edit), &Press);
    }
}

void Key(platform::TControl& Edit, TEditKey Key) {
    const int Code = Key == TEditKey::Backspace ? Qt::Key_Backspace : Key == TEditKey::Up ? Qt::Key_Up : Qt::Key_Down;
    QKeyEvent Press(QEvent::KeyPress, Code, Qt::NoModifier);
    QApplication::sendEvent(LineOf(Edit), &Press);
}

void Undo(platform::TControl& Edit) { LineOf(Edit)->undo(); }

void Select(platform::TControl& Edit, int Start, int Length) {
    // Moving the cursor drops the old selection, so Length 0 leaves just the cursor at Start.
    LineOf(Edit)->setCursorPosition(Start);
    if (Length) LineOf(Edit)->setSelection(Start, Length);
}

int Cursor(platform::TControl& Edit) { return LineOf(Edit)->cursorPosition(); }
std::string Text(platform::TControl& Edit) { return LineOf(Edit)->text().toStdString(); }

void Paste(platform::TControl& Edit, const std::string& Clipboard) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(Clipboard.data(), qsizetype(Clipboard.size())));
    // The line edit knows the paste shortcut by key and modifier, so the event carries no text.
    // The clipboard is filled first because it is read while this event is handled.
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(LineOf(Edit), &Press);
}

bool ArrowsRepeat(platform::TControl& UpDown) {
    const std::vector<QToolButton*> Found = ArrowButtons(UpDown);
    // The size is checked first, which keeps the indexing below within the vector.
    return Found.size() == 2 && Found[0]->arrowType() == Qt::UpArrow && Found[1]->arrowType() == Qt::DownArrow &&
           Found[0]->autoRepeat() && Found[1]->autoRepeat();
}

void ClickArrow(platform::TControl& UpDown, bool Up) {
    for (QToolButton* Arrow : ArrowButtons(UpDown))
        if ((Arrow->arrowType() == Qt::UpArrow) == Up) Arrow->click();
}

}  // namespace field

#pragma once
// Layer-internal: a form's menu bar that wraps. Entries that do not fit the window's width go on
// to a second row (and a third...), as menu bars do on the platform the program comes from,
// instead of into Qt's "»" menu, where they could not be seen or reached with Left and Right.
// Each row is a Qt menu bar of its own; the keyboard goes from the end of one row to the start
// of the next and back, with or without a menu open.
#include <QObject>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace platform {

class TMenuRows : public QObject {
public:
    // First is the bar the form's entries are added to; it is the first row.
    TMenuRows(QMenuBar* First, QWidget* Frame);

    // Spreads the entries over as many rows as Width needs, each row holding the entries that
    // fit after the ones before, and places the rows from the top; returns their height.
    int Arrange(int Width);
    // Every entry back on the first row, in order (before that row is cleared).
    void Gather();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QMenuBar* NewRow();
    void Watch(QAction* Entry);
    int RowOf(const QAction* Entry) const;
    bool CrossesRow(QMenuBar* Row, int Key, bool FromMenu);
    void EnterRow(int Index, bool AtEnd, bool Open);
    void LeaveRow(QMenuBar* Row);
    // Alt and F10 reach Row alone.
    void GiveAltTo(const QMenuBar* Row);

    QWidget* FFrame;
    std::vector<QMenuBar*> FRows;
    std::vector<QAction*> FEntries;
    // Set while the keys this sends itself go through.
    bool FMoving = false;
};

}  // namespace platform

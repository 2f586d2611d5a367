// A form's Qt frame widget, its menu bar and its client widget.
#include "FrameView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include "ClientSurface.h"
#include "NativeWidget.h"
#include "Widgets.h"

namespace frame {

namespace {
// Reads a form's Qt frame, client widget and menu bar, and acts on them as a user would. QtWindow
// supplies the three widgets: the frame answers for title, icon, buttons and size, while the other
// two are measured on the screen by OnScreen. Choose takes the positions at which MenuBar lists
// its entries and items.
QWidget* FrameOf(platform::TForm& Form) { return platform::QtWindow(Form).Frame.get(); }

// The widget's own corner is mapped, so the parents' offsets are included; right and bottom are
// exclusive, as a left of 100 and a width of 40 give 140.
platform::TRect OnScreen(const QWidget* Widget) {
    const QPoint At = Widget->mapToGlobal(QPoint(0, 0));
    return {At.x(), At.y(), At.x() + Widget->width(), At.y() + Widget->height()};
}
}  // namespace

std::string Title(platform::TForm& Form) { return FrameOf(Form)->windowTitle().toStdString(); }

bool HasIcon(platform::TForm& Form) { return !FrameOf(Form)->windowIcon().isNull(); }

TButtons Buttons(platform::TForm& Form) {
    const Qt::WindowFlags Flags = FrameOf(Form)->windowFlags();
    return {bool(Flags & Qt::WindowSystemMenuHint), bool(Flags & Qt::WindowCloseButtonHint),
            bool(Flags & Qt::WindowMinimizeButtonHint), bool(Flags & Qt::WindowMaximizeButtonHint)};
}

platform::TRect ClientArea(platform::TForm& Form) { return OnScreen(platform::QtWindow(Form).Surface); }

platform::TRect MenuBarArea(platform::TForm& Form) { return OnScreen(platform::QtWindow(Form).MenuBar); }

void Resize(platform::TForm& Form, int Width, int Height) { FrameOf(Form)->resize(Width, Height); }

// close() sends the widget a close event, which its handler may still refuse.
void CloseByFrame(platform::TForm& Form) { FrameOf(Form)->close(); }

bool Shown(platform::TForm& Form) { return FrameOf(Form)->isVisible(); }

std::vector<TEntry> MenuBar(platform::TForm& Form) {
    std::vector<TEntry> Entries;
    for (const QAction* Action : platform::QtWindow(Form).MenuBar->actions()) {
        // An action without a menu is a command on the bar itself: Opens is false and Items stays
        // empty.
        TEntry Entry{Action->text().toStdString(), Action->menu() != nullptr, {}};
        if (Action->menu())
            for (const QAction* Item : Action->menu()->actions()) Entry.Items.push_back(Item->text().toStdString());
        Entries.push_back(Entry);
    }
    return Entries;
}

void Choose(platform::TForm& Form, int Entry, int Item) {
    // Positions count separators too, since actions() lists them among the rest.
    QAction* Action = platform::QtWindow(Form).MenuBar->actions().at(Entry);
    if (Item >= 0) Action = Action->menu()->actions().at(Item);
    Action->trigger();
}

void Click(platform::TControl& Button) { platform::WidgetOf<QPushButton>(&Button)->click(); }

}  // namespace frame

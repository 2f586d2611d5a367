#include "Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Menus.h"
#include "ClientSurface.h"
#include "Dispatch.h"
#include "MenuKeys.h"

namespace platform {

QWidget* ContainerOf(const TWinControl* Parent) {
    if (!Parent) return nullptr;
    if (auto* Form = dynamic_cast<const TForm*>(Parent)) return Form->Window() ? Form->Window()->Surface : nullptr;
    return Parent->Native() ? Parent->Native()->Widget.data() : nullptr;
}

// ---- The form's window ---------------------------------------------------------------------

TFrameWidget::TFrameWidget(TForm* Form) : FForm(Form) {}

// The frame's close button does what Close does: the main form ends the program, another
// form only hides.
void TFrameWidget::closeEvent(QCloseEvent* Event) {
    Event->ignore();
    TForm* Form = FForm;
    Dispatch([Form] { Form->Close(); });
}

TFormWindow::TFormWindow(TForm* Form)
    : Frame(std::make_unique<TFrameWidget>(Form)), MenuBar(new QMenuBar(Frame.get())),
      Surface(new TClientSurface(Form, Frame.get())) {
    MenuBar->setNativeMenuBar(false);
    MenuBar->hide();
    UseMenuFromKeyboard(MenuBar, Frame.get());
    ApplyBorderIcons(biSystemMenu | biMinimize | biMaximize);
}

TFormWindow::~TFormWindow() = default;

void TFormWindow::SetClientSize(int Width, int Height) {
    const int BarHeight = MenuBar->actions().isEmpty() ? 0 : MenuBar->sizeHint().height();
    MenuBar->setGeometry(0, 0, Width, BarHeight);
    MenuBar->setVisible(BarHeight > 0);
    Surface->move(0, BarHeight);
    Surface->SetClientSize(Width, Height);
    // Not resizable: the frame is exactly the menu bar above the client area.
    Frame->setFixedSize(Width, BarHeight + Height);
}

// A frame with the system menu and a close button, plus the minimise and maximise buttons
// only when asked for.
void TFormWindow::ApplyBorderIcons(TBorderIcons Icons) {
    Qt::WindowFlags Flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (Icons & biSystemMenu) Flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Icons & biMinimize) Flags |= Qt::WindowMinimizeButtonHint;
    if (Icons & biMaximize) Flags |= Qt::WindowMaximizeButtonHint;
    const bool WasVisible = Frame->isVisible();
    Frame->setWindowFlags(Flags);
    if (WasVisible) Frame->show();
}

namespace {
void AddItems(QMenu* Menu, TMenuItem* Parent) {
    for (TMenuItem* Item : Parent->Items()) {
        if (Item->Caption() == "-") {
            Menu->addSeparator();
        } else if (!Item->Items().empty()) {
            AddItems(Menu->addMenu(ToQString(Item->Caption())), Item);
        } else {
            QAction* Action = Menu->addAction(ToQString(Item->Caption()));
            QObject::connect(Action, &QAction::triggered, [Item] { Item->Click(); });
        }
    }
}
}  // namespace

// Top-level items with sub-items open a menu; those without are commands on the bar itself.
void TFormWindow::BuildMenu(TMainMenu* Menu) {
    MenuBar->clear();
    if (!Menu) return;
    for (TMenuItem* Item : Menu->Items()->Items()) {
        if (!Item->Items().empty()) {
            QMenu* Submenu = MenuBar->addMenu(ToQString(Item->Caption()));
            WatchMenuKeys(MenuBar, Submenu);
            AddItems(Submenu, Item);
        } else {
            QAction* Action = MenuBar->addAction(ToQString(Item->Caption()));
            QObject::connect(Action, &QAction::triggered, [Item] { Item->Click(); });
        }
    }
}

// ---- The display ---------------------------------------------------------------------------

void EndWithMessage(const String& ProgramName, const String& Why) {
    std::fprintf(stderr, "%s: %s\n", ProgramName.c_str(), Why.c_str());
    std::exit(1);
}

}  // namespace platform

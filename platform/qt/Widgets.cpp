#include "Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <cstdio>
#include <cstdlib>
#include "Menus.h"
#include "ClientSurface.h"
#include "Dispatch.h"
#include "FrameHints.h"
#include "MenuKeys.h"
#include "MenuRows.h"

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
    DispatchEvent([Form] { Form->Close(); });
}

void TFrameWidget::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange) PutBack();
}

void TFrameWidget::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (Event->size() != minimumSize() && minimumSize() == maximumSize()) PutBack();
}

// After the event that brought the change: Qt records the window manager's state and size only
// once its handlers are done, and one request back is enough however many events come.
void TFrameWidget::PutBack() {
    if (FPuttingBack) return;
    FPuttingBack = true;
    QMetaObject::invokeMethod(this, [this] {
        FPuttingBack = false;
        Qt::WindowStates Refused = Qt::WindowFullScreen;
        const TBorderIcons Icons = FForm->BorderIcons();
        if (!(Icons & biMaximize)) Refused |= Qt::WindowMaximized;
        if (!(Icons & biMinimize)) Refused |= Qt::WindowMinimized;
        if (windowState() & Refused) setWindowState(windowState() & ~Refused);
        if (minimumSize() == maximumSize() && size() != minimumSize()) resize(minimumSize());
    }, Qt::QueuedConnection);
}

TFormWindow::TFormWindow(TForm* Form)
    : Frame(std::make_unique<TFrameWidget>(Form)), MenuBar(new QMenuBar(Frame.get())),
      MenuRows(new TMenuRows(MenuBar, Frame.get())), Surface(new TClientSurface(Form, Frame.get())) {
    MenuBar->setNativeMenuBar(false);
    MenuBar->hide();
    UseMenuFromKeyboard(MenuBar, Frame.get());
    ApplyBorderIcons(biSystemMenu | biMinimize | biMaximize);
}

TFormWindow::~TFormWindow() = default;

void TFormWindow::SetClientSize(int Width, int Height) {
    const int BarHeight = MenuRows->Arrange(Width);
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
    // Qt writes its own hints whenever it sets the flags of a window it has made.
    if (Frame->testAttribute(Qt::WA_WState_Created)) DescribeFrameToWindowManager(Frame.get(), Icons);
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
    MenuRows->Gather();
    MenuBar->clear();
    if (!Menu) return;
    for (TMenuItem* Item : Menu->Items()->Items()) {
        if (!Item->Items().empty()) {
            QMenu* Submenu = MenuBar->addMenu(ToQString(Item->Caption()));
            WatchMenuKeys(Submenu);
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

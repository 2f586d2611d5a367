#include "Widgets.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include "Menus.h"
#include "ClientSurface.h"
#include "Dispatch.h"
#include "FrameHints.h"
#include "LayerAccess.h"
#include "MenuKeys.h"
#include "MenuRows.h"
#include "NativeWidget.h"
#include "QtConversions.h"
#include "QtRects.h"

namespace platform {

QWidget* ContainerOf(const TWinControl* Parent) {
    if (!Parent) return nullptr;
    if (auto* Form = dynamic_cast<const TForm*>(Parent)) {
        TFormWindow* Window = TLayerAccess::WindowIfAny(*Form);
        return Window ? static_cast<TQtFormWindow*>(Window)->Surface : nullptr;
    }
    return WidgetOfNative(TLayerAccess::Native(*Parent));
}

TQtFormWindow& QtWindow(const TForm& Form) { return static_cast<TQtFormWindow&>(TLayerAccess::Window(Form)); }

std::unique_ptr<TFormWindow> NewFormWindow(TForm& Form) { return std::make_unique<TQtFormWindow>(Form); }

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

TQtFormWindow::TQtFormWindow(TForm& Form)
    : Frame(std::make_unique<TFrameWidget>(&Form)), MenuBar(new QMenuBar(Frame.get())),
      MenuRows(new TMenuRows(MenuBar, Frame.get())), Surface(new TClientSurface(&Form, Frame.get())), FForm(Form) {
    MenuBar->setNativeMenuBar(false);
    MenuBar->hide();
    UseMenuFromKeyboard(MenuBar, Frame.get());
    SetBorderIcons(biSystemMenu | biMinimize | biMaximize);
}

TQtFormWindow::~TQtFormWindow() = default;

void TQtFormWindow::SetCaption(const String& Caption) { Frame->setWindowTitle(ToQString(Caption)); }

bool TQtFormWindow::SetIcon(std::span<const unsigned char> Xpm) {
    QPixmap Icon;
    if (!Icon.loadFromData(Xpm.data(), uint(Xpm.size()), "XPM")) return false;
    Frame->setWindowIcon(QIcon(Icon));
    return true;
}

int TQtFormWindow::ClientWidth() const { return Surface->width(); }
int TQtFormWindow::ClientHeight() const { return Surface->height(); }

// Before the window is mapped: a window manager reads what it may do with it at that point.
void TQtFormWindow::Show() {
    DescribeFrameToWindowManager(Frame.get(), FForm.BorderIcons());
    Frame->show();
    Frame->raise();
    Frame->activateWindow();
}

void TQtFormWindow::Hide() { Frame->hide(); }
bool TQtFormWindow::Visible() const { return Frame->isVisible(); }
TRect TQtFormWindow::Area() const { return AsTRect(Frame->geometry()); }
void TQtFormWindow::MoveFrameTo(int Left, int Top) { Frame->move(Left, Top); }
// The geometry of a top-level widget is its area within the frame's decorations.
void TQtFormWindow::MoveAreaTo(int Left, int Top) { Frame->setGeometry(Left, Top, Frame->width(), Frame->height()); }

TRect TQtFormWindow::PrimaryMonitorArea() const {
    const QScreen* Primary = QGuiApplication::primaryScreen();
    return Primary ? AsTRect(Primary->geometry()) : TRect{};
}

void TQtFormWindow::Invalidate(const TRect& Area) { Surface->InvalidateArea(AsQRect(Area)); }
void TQtFormWindow::InvalidateAll() { Surface->InvalidateAll(); }
void TQtFormWindow::RenderPending() { Surface->RenderPending(); }
void TQtFormWindow::Forget(const TControl& Control) { Surface->Forget(&Control); }

void TQtFormWindow::SetClientSize(int Width, int Height) {
    const int BarHeight = MenuRows->Arrange(Width);
    Surface->move(0, BarHeight);
    Surface->SetClientSize(Width, Height);
    // Not resizable: the frame is exactly the menu bar above the client area.
    Frame->setFixedSize(Width, BarHeight + Height);
}

// A frame with the system menu and a close button, plus the minimise and maximise buttons
// only when asked for.
void TQtFormWindow::SetBorderIcons(TBorderIcons Icons) {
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
void TQtFormWindow::SetMenu(TMainMenu* Menu) {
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

}  // namespace platform

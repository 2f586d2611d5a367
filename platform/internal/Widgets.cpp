#include "Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include "../Menus.h"
#include "ClientSurface.h"

QString ToQString(const String& Text) { return QString::fromUtf8(Text.data(), qsizetype(Text.size())); }

String FromQString(const QString& Text) {
    const QByteArray Utf8 = Text.toUtf8();
    return String(Utf8.constData(), size_t(Utf8.size()));
}

QColor QColorOf(TColor Color) {
    const TColor Rgb = ColorToRGB(Color);
    return QColor(Rgb & 0xFF, (Rgb >> 8) & 0xFF, (Rgb >> 16) & 0xFF);
}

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
    Application->Dispatch([Form] { Form->Close(); });
}

TFormWindow::TFormWindow(TForm* Form)
    : Frame(std::make_unique<TFrameWidget>(Form)), MenuBar(new QMenuBar(Frame.get())),
      Surface(new TClientSurface(Form, Frame.get())) {
    MenuBar->setNativeMenuBar(false);
    MenuBar->hide();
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
            AddItems(MenuBar->addMenu(ToQString(Item->Caption())), Item);
        } else {
            QAction* Action = MenuBar->addAction(ToQString(Item->Caption()));
            QObject::connect(Action, &QAction::triggered, [Item] { Item->Click(); });
        }
    }
}

// ---- The display and the error box ---------------------------------------------------------

void EndWithMessage(const String& ProgramName, const String& Why) {
    std::fprintf(stderr, "%s: %s\n", ProgramName.c_str(), Why.c_str());
    std::exit(1);
}

namespace {

String PlatformName(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
    const char* Env = std::getenv("QT_QPA_PLATFORM");
    return Env ? Env : "";
}
}  // namespace

void RequireUsableDisplay(int argc, char** argv, const String& ProgramName) {
    const String Platform = PlatformName(argc, argv);
    if (!Platform.empty() && Platform.rfind("xcb", 0) != 0) return;
    const char* Display = std::getenv("DISPLAY");
    if (!Display || !*Display)
        EndWithMessage(ProgramName, "cannot open the display: DISPLAY is not set. Start the program from a "
                                    "desktop session, or set DISPLAY to a running X server.");
    int ScreenNumber = 0;
    xcb_connection_t* Connection = xcb_connect(Display, &ScreenNumber);
    if (xcb_connection_has_error(Connection)) {
        xcb_disconnect(Connection);
        EndWithMessage(ProgramName,
                       String("cannot open the display ") + Display + " (DISPLAY): no X server answers there.");
    }
    xcb_screen_iterator_t It = xcb_setup_roots_iterator(xcb_get_setup(Connection));
    for (int i = 0; i < ScreenNumber && It.rem; ++i) xcb_screen_next(&It);
    const int Depth = It.rem ? It.data->root_depth : 0;
    xcb_disconnect(Connection);
    if (Depth < 15)
        EndWithMessage(ProgramName, String("the display ") + Display + " has " + std::to_string(Depth) +
                                        " bits per pixel; at least 15 are needed.");
}

void ShowErrorBox(const String& Title, const String& Text) {
    QMessageBox Box(QMessageBox::Critical, ToQString(Title), ToQString(Text), QMessageBox::Ok);
    Box.setObjectName("ErrorBox");
    Box.setWindowModality(Qt::ApplicationModal);
    Box.exec();
}

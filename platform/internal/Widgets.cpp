#include "Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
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

bool Accepts(int Family, const sockaddr* Address, socklen_t Length) {
    const int Socket = ::socket(Family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0) return false;
    const bool Connected = ::connect(Socket, Address, Length) == 0;
    ::close(Socket);
    return Connected;
}

bool AcceptsLocal(int Number) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const String Path = "/tmp/.X11-unix/X" + std::to_string(Number);
    // Linux servers listen on the abstract name too (a leading NUL), as libxcb tries first.
    std::memcpy(Address.sun_path + 1, Path.data(), Path.size());
    const socklen_t Abstract = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + Path.size());
    if (Accepts(AF_UNIX, reinterpret_cast<sockaddr*>(&Address), Abstract)) return true;
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    return Accepts(AF_UNIX, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
}

bool AcceptsTcp(const char* Host, int Number) {
    addrinfo Hints{};
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Found = nullptr;
    if (::getaddrinfo(Host, std::to_string(6000 + Number).c_str(), &Hints, &Found) != 0) return false;
    bool Any = false;
    for (const addrinfo* A = Found; A && !Any; A = A->ai_next) Any = Accepts(A->ai_family, A->ai_addr, A->ai_addrlen);
    ::freeaddrinfo(Found);
    return Any;
}

// Whether an X server listens where the display name points, although it did not let us in.
bool ServerListens(const char* Display) {
    char* Host = nullptr;
    int Number = 0, Screen = 0;
    if (!xcb_parse_display(Display, &Host, &Number, &Screen)) return false;
    const String HostName = Host ? Host : "";
    std::free(Host);
    if (HostName.empty() || HostName == "unix") return AcceptsLocal(Number);
    return AcceptsTcp(HostName.c_str(), Number);
}

// Why xcb_connect gave up, in words.
String ConnectionFailure(const char* Display, int Error, int ScreenNumber) {
    switch (Error) {
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "the X server there has no screen " + std::to_string(ScreenNumber) + ".";
        case XCB_CONN_CLOSED_PARSE_ERR: return "that is not a display name (such as :0).";
        default: break;
    }
    if (ServerListens(Display))
        return "the X server there refused the connection; this user may not be authorised for it "
               "(see XAUTHORITY and xhost).";
    return "no X server answers there.";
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
    if (const int Error = xcb_connection_has_error(Connection)) {
        xcb_disconnect(Connection);
        EndWithMessage(ProgramName, String("cannot open the display ") + Display +
                                        " (DISPLAY): " + ConnectionFailure(Display, Error, ScreenNumber));
    }
    xcb_screen_iterator_t It = xcb_setup_roots_iterator(xcb_get_setup(Connection));
    for (int i = 0; i < ScreenNumber && It.rem; ++i) xcb_screen_next(&It);
    const int Depth = It.rem ? It.data->root_depth : 0;
    xcb_disconnect(Connection);
    if (Depth < 15)
        EndWithMessage(ProgramName, String("the display ") + Display + " has " + std::to_string(Depth) +
                                        " bits per pixel; at least 15 are needed.");
}

namespace {
// A word wider than Limit gets a break opportunity (a zero-width space) between each two of
// its letters: a box label wraps only at spaces, so a long file name would otherwise widen
// the box to Qt's hard limit and still run past its edge.
QString BreakableAnywhere(const QString& Text, const QFontMetrics& Metrics, int Limit) {
    static const QRegularExpression Word(QStringLiteral("\\S+"));
    QString Result;
    qsizetype Done = 0;
    for (auto It = Word.globalMatch(Text); It.hasNext();) {
        const QRegularExpressionMatch Match = It.next();
        Result += Text.mid(Done, Match.capturedStart() - Done);
        Done = Match.capturedEnd();
        const QString Piece = Match.captured();
        if (Metrics.horizontalAdvance(Piece) <= Limit) {
            Result += Piece;
            continue;
        }
        QTextBoundaryFinder Letters(QTextBoundaryFinder::Grapheme, Piece);
        qsizetype From = 0;
        for (qsizetype To = Letters.toNextBoundary(); To > 0; To = Letters.toNextBoundary()) {
            if (From > 0) Result += QChar(0x200B);
            Result += Piece.mid(From, To - From);
            From = To;
        }
    }
    return Result + Text.mid(Done);
}
}  // namespace

// Qt keeps a box within half its screen (500 pixels at most) while its text can wrap.
void ShowErrorBox(const String& Title, const String& Text) {
    QMessageBox Box(QMessageBox::Critical, ToQString(Title), QString(), QMessageBox::Ok);
    const QScreen* Screen = QGuiApplication::primaryScreen();
    const int Half = Screen ? std::min(Screen->availableGeometry().width() / 2, 500) : 500;
    Box.setText(BreakableAnywhere(ToQString(Text), QFontMetrics(Box.font()), Half / 2));
    Box.setObjectName("ErrorBox");
    Box.setWindowModality(Qt::ApplicationModal);
    Box.exec();
}

}  // namespace platform

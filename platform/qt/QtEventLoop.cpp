// The event loop on Qt's: the QApplication, its post routines, the signals that end the program
// and the error box.
#include <QApplication>
#include <QTimer>
#include <memory>
#include <vector>
#include "EventLoop.h"
#include "CursorBlink.h"
#include "DisplayCheck.h"
#include "ErrorBox.h"
#include "Signals.h"

namespace platform {

namespace {
class TQtEventLoop : public TEventLoop {
public:
    void Open(int& argc, char** argv, const String& ProgramName) override;
    bool Ready() const override { return QCoreApplication::instance() != nullptr; }
    void Run() override { QCoreApplication::exec(); }
    // exit, not quit: quit would first ask every window to close.
    void Quit() override { QCoreApplication::exit(0); }
    void ProcessPending() override { QCoreApplication::processEvents(); }
    void Post(std::function<void()> Call, std::chrono::milliseconds Delay) override;
    void AtShutdown(std::function<void()> Hook) override;
    void OnTerminateRequest(std::function<void()> Handler) override { HandleTerminationSignals(std::move(Handler)); }
    void Close() override { FOwnApplication.reset(); }
    void ShowErrorBox(const String& Title, const String& Text) override { FErrorBox.Show(Title, Text); }
    void SetErrorBoxText(const String& Text) override { FErrorBox.SetText(Text); }
    bool MenuInUse() const override { return platform::MenuInUse(); }

private:
    static void RunShutdownHooks();
    // Set when the layer made the QApplication itself (the tests bring their own).
    std::unique_ptr<QApplication> FOwnApplication;
    // The hooks for the QApplication that will run them as it goes.
    std::vector<std::function<void()>> FShutdownHooks;
    QCoreApplication* FHooksRunWith = nullptr;
    TErrorBox FErrorBox;
};

// Never destroyed: when Qt ends the process with exit() from inside its loop (the X connection
// is lost), static destructors run after Qt's own, and a QApplication destroyed then would
// reach into what is gone.
TQtEventLoop& QtEventLoop() {
    static auto* Loop = new TQtEventLoop;
    return *Loop;
}

void TQtEventLoop::Open(int& argc, char** argv, const String& ProgramName) {
    if (!QCoreApplication::instance()) {
        RequireUsableDisplay(argc, argv, ProgramName);
        FOwnApplication = std::make_unique<QApplication>(argc, argv);
    }
    if (auto* Gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The program ends when its main form closes, not when the last window does.
        Gui->setQuitOnLastWindowClosed(false);
        // Qt's application name stays the program's file name: it is the class of every
        // window (WM_CLASS, Latin-1 by definition) and, as the name of the desktop entry,
        // the app id a Wayland compositor matches. The application's title is not given to
        // Qt: as the application name it would become the windows' class in UTF-8, and as the
        // display name it would be appended to every window title.
        QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
        // Qt's cursor blinks for ever; ours rests after a while without input. Owned by Qt's
        // application object, it ends with it.
        new TCursorBlink(Gui);
    }
}

// Precise: a coarse timer may end a pause 5 % early.
void TQtEventLoop::Post(std::function<void()> Call, std::chrono::milliseconds Delay) {
    QTimer::singleShot(Delay, Qt::PreciseTimer, QCoreApplication::instance(), std::move(Call));
}

// One post routine for all the hooks, so they run in one order of their own; Qt runs it as its
// application object goes.
void TQtEventLoop::AtShutdown(std::function<void()> Hook) {
    QCoreApplication* Qt = QCoreApplication::instance();
    if (!Qt) return;
    if (FHooksRunWith != Qt) {
        FHooksRunWith = Qt;
        qAddPostRoutine(&TQtEventLoop::RunShutdownHooks);
    }
    FShutdownHooks.push_back(std::move(Hook));
}

void TQtEventLoop::RunShutdownHooks() {
    TQtEventLoop& Loop = QtEventLoop();
    std::vector<std::function<void()>> Hooks = std::move(Loop.FShutdownHooks);
    Loop.FShutdownHooks.clear();
    Loop.FHooksRunWith = nullptr;
    for (auto Hook = Hooks.rbegin(); Hook != Hooks.rend(); ++Hook) (*Hook)();
}
}  // namespace

TEventLoop& EventLoop() { return QtEventLoop(); }

}  // namespace platform

#include "Application.h"

#include <QApplication>
#include <algorithm>
#include "Forms.h"
#include "internal/CursorBlink.h"
#include "internal/Dispatch.h"
#include "internal/Signals.h"
#include "internal/DisplayCheck.h"
#include "internal/Widgets.h"

namespace platform {

namespace {
// The program's file name: what its messages on stderr start with.
String ProgramName(int argc, char** argv) {
    if (argc < 1 || !argv[0] || !*argv[0]) return "program";
    const String Path = argv[0];
    return Path.substr(Path.find_last_of('/') + 1);
}
}  // namespace

TApplication::TApplication() : TComponent(nullptr), FHost(std::make_unique<TApplicationHost>()) {}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize(int& argc, char** argv) {
    FProgramName = ProgramName(argc, argv);
    if (!QCoreApplication::instance()) {
        RequireUsableDisplay(argc, argv, FProgramName);
        FHost->OwnApplication = std::make_unique<QApplication>(argc, argv);
    }
    if (auto* Gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The program ends when its main form closes, not when the last window does.
        Gui->setQuitOnLastWindowClosed(false);
        // Qt's application name stays the program's file name: it is the class of every
        // window (WM_CLASS, Latin-1 by definition) and, as the name of the desktop entry,
        // the app id a Wayland compositor matches.
        QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
        // Qt's cursor blinks for ever; ours rests after a while without input. Owned by Qt's
        // application object, it ends with it.
        new TCursorBlink(Gui);
    }
    HandleTerminationSignals();
}

// The title is ours alone: given to Qt as the application name it became the windows' class
// in UTF-8, and as the display name it would be appended to every window title.
void TApplication::SetTitle(const String& Value) { FTitle = Value; }

void TApplication::Run() {
    if (FMainForm && !FTerminated) {
        FMainForm->Show();
        if (!FTerminated && QCoreApplication::instance()) QCoreApplication::exec();
    }
    DestroyComponents();
    FMainForm = nullptr;
    FHost->OwnApplication.reset();
}

// exit, not quit: quit would first ask every window to close.
void TApplication::Terminate() {
    FTerminated = true;
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void Dispatch(const std::function<void()>& Handler, TEventOrigin Origin) {
    // Events dispatched from a nested loop inside a handler (a modal box, a wait) have their own.
    TEventOrigin& Current = Application->Host()->Dispatching;
    const TEventOrigin Outer = Current;
    Current = Origin;
    Application->Dispatch(Handler);
    Current = Outer;
}

TEventOrigin DispatchedOrigin() { return Application->Host()->Dispatching; }

void TApplication::Dispatch(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const EAbort&) {
        // Silent by its nature: nothing to show.
    } catch (const EInOutError& E) {
        ShowException(E.what(), E.FileName());
    } catch (const std::exception& E) {
        ShowException(E.what());
    } catch (...) {
        ShowException("Unknown exception");
    }
}

// The box opens from the event loop after the failing handler has returned, never inside it.
// Behind the first box one more waits, the newest failure: a series failing at every tick never
// leaves more than two boxes to dismiss. The box on screen is not merged with: a failure like it
// that comes later still gets its box.
void TApplication::ShowException(const String& Message, const String& FileName) {
    (void)FileName;   // not shown yet
    const auto Waiting = FPendingErrors.begin() + (FBoxOpen ? 1 : 0);
    if (std::find(Waiting, FPendingErrors.end(), Message) != FPendingErrors.end()) return;
    if (FPendingErrors.size() == 2) FPendingErrors.pop_back();
    FPendingErrors.push_back(Message);
    if (FShowingError || !QCoreApplication::instance()) return;
    FShowingError = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { ShowNextError(); }, Qt::QueuedConnection);
}

// A description that cannot be loaded is a fault of the program itself: it says so and ends,
// once the forms made so far and Qt's application have gone in order.
void TApplication::AddForm(TForm* Form) {
    if (!FMainForm) FMainForm = Form;
    try {
        Form->LoadFromDescription();
    } catch (const std::exception& E) {
        const String Message = E.what();
        DestroyComponents();
        FMainForm = nullptr;
        FHost->OwnApplication.reset();
        EndWithMessage(FProgramName, Message);
    }
}

// One box at a time; failures arriving meanwhile (ticks go on in its loop) wait behind it.
void TApplication::ShowNextError() {
    while (!FPendingErrors.empty() && !FTerminated) {
        const String Message = FPendingErrors.front();
        FBoxOpen = true;
        ShowErrorBox(FTitle, ErrorBoxText(Message));
        FBoxOpen = false;
        FPendingErrors.pop_front();
    }
    FShowingError = false;
}

// Never destroyed: when Qt ends the process with exit() from inside the event loop (the X
// connection is lost), static destructors run after Qt's own, and forms torn down then would
// reach into what is gone. Forms go at the end of Run, or with Qt's application object.
TApplication* Application = new TApplication();

}  // namespace platform

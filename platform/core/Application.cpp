#include "Application.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include "Forms.h"
#include "CursorBlink.h"
#include "Signals.h"
#include "DisplayCheck.h"
#include "ProgramName.h"
#include "Widgets.h"

namespace platform {

TApplication::TApplication() : TComponent(nullptr), FHost(std::make_unique<TApplicationHost>()) {}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize(int& argc, char** argv) {
    FProgramName = ProgramName(argc > 0 ? argv[0] : nullptr);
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
// A failure that comes while a box waits or is open goes into that box: a series failing at
// every tick never leaves more than one box to dismiss, and that box stays current.
void TApplication::ShowException(const String& Message, const String& FileName) {
    if (!FFailures) {
        FFailures = TFailures{Message, 0, {}, {}};
        ScheduleErrorBox(PauseLeft());
        return;
    }
    ++FFailures->Later;
    FFailures->LastMessage = Message;
    FFailures->LastFileName = FileName;
    if (FBoxOpen) FHost->ErrorBox.SetText(ErrorText());
}

// What is left of the pause after the last dismissal.
std::chrono::milliseconds TApplication::PauseLeft() const {
    using namespace std::chrono;
    if (!FBoxDismissed) return milliseconds(0);
    const auto Since = duration_cast<milliseconds>(steady_clock::now() - *FBoxDismissed);
    return std::max(FErrorBoxPause - Since, milliseconds(0));
}

std::deque<String> TApplication::PendingErrors() const {
    if (!FFailures) return {};
    return {FFailures->Message};
}

void TApplication::ScheduleErrorBox(std::chrono::milliseconds Delay) {
    if (!QCoreApplication::instance()) return;
    // Precise: a coarse timer may end the pause 5 % early.
    QTimer::singleShot(Delay, Qt::PreciseTimer, QCoreApplication::instance(), [this] { ShowNextError(); });
}

// The first message as the box shows it; below it, how many failed after it, and the last
// one's file (or its message, where it named no file and said something else).
String TApplication::ErrorText() const {
    String Text = ErrorBoxText(FFailures->Message);
    const int Later = FFailures->Later;
    if (Later == 0) return Text;
    Text += "\n\n" + std::to_string(Later) + (Later == 1 ? " more shot has failed since." : " more shots have failed since.");
    if (!FFailures->LastFileName.empty()) Text += " The last file:\n" + FFailures->LastFileName;
    else if (FFailures->LastMessage != FFailures->Message) Text += " The last:\n" + ErrorBoxText(FFailures->LastMessage);
    return Text;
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

// A box never opens under a person working a menu: it waits until the menu is closed.
void TApplication::ShowNextError() {
    if (!FFailures || FTerminated) return;
    if (MenuInUse()) {
        ScheduleErrorBox(std::chrono::milliseconds(100));
        return;
    }
    FBoxOpen = true;
    FHost->ErrorBox.Show(FTitle, ErrorText());
    FBoxOpen = false;
    FFailures.reset();
    FBoxDismissed = std::chrono::steady_clock::now();
}

// Never destroyed: when Qt ends the process with exit() from inside the event loop (the X
// connection is lost), static destructors run after Qt's own, and forms torn down then would
// reach into what is gone. Forms go at the end of Run, or with Qt's application object.
TApplication* Application = new TApplication();

}  // namespace platform

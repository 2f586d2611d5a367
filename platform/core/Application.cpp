#include "Application.h"

#include <algorithm>
#include "Forms.h"
#include "Dispatch.h"
#include "EventLoop.h"
#include "ProgramName.h"

namespace platform {

namespace {
// A request from the system to end the program does what closing the main form does.
void EndAsExitDoes() {
    if (TForm* Main = Application->MainForm())
        Main->Close();
    else
        Application->Terminate();
}
}  // namespace

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize(int& argc, char** argv) {
    FProgramName = ProgramName(argc > 0 ? argv[0] : nullptr);
    EventLoop().Open(argc, argv, FProgramName);
    EventLoop().OnTerminateRequest([] { DispatchEvent(EndAsExitDoes); });
}

// The title is ours alone: the back end gives the windows a class of their own.
void TApplication::SetTitle(const String& Value) { FTitle = Value; }

void TApplication::Run() {
    if (FMainForm && !FTerminated) {
        FMainForm->Show();
        if (!FTerminated && EventLoop().Ready()) EventLoop().Run();
    }
    DestroyComponents();
    FMainForm = nullptr;
    EventLoop().Close();
}

void TApplication::Terminate() {
    FTerminated = true;
    if (EventLoop().Ready()) EventLoop().Quit();
}

void TApplication::ProcessMessages() {
    if (EventLoop().Ready()) EventLoop().ProcessPending();
}

// Forms still owned by the application when the display goes go first: their windows cannot
// outlive it.
void TApplication::DestroyFormsAtShutdown() {
    if (FFormsGoAtShutdown || !EventLoop().Ready()) return;
    FFormsGoAtShutdown = true;
    EventLoop().AtShutdown([this] {
        FFormsGoAtShutdown = false;
        DestroyComponents();
    });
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
    if (FBoxOpen) EventLoop().SetErrorBoxText(ErrorText());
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
    if (EventLoop().Ready()) EventLoop().Post([this] { ShowNextError(); }, Delay);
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
// once the forms made so far and the display have gone in order.
void TApplication::AddForm(TForm* Form) {
    if (!FMainForm) FMainForm = Form;
    try {
        Form->LoadFromDescription();
    } catch (const std::exception& E) {
        const String Message = E.what();
        DestroyComponents();
        FMainForm = nullptr;
        EventLoop().Close();
        EndWithMessage(FProgramName, Message);
    }
}

// A box never opens under a person working a menu: it waits until the menu is closed.
void TApplication::ShowNextError() {
    if (!FFailures || FTerminated) return;
    if (EventLoop().MenuInUse()) {
        ScheduleErrorBox(std::chrono::milliseconds(100));
        return;
    }
    FBoxOpen = true;
    EventLoop().ShowErrorBox(FTitle, ErrorText());
    FBoxOpen = false;
    FFailures.reset();
    FBoxDismissed = std::chrono::steady_clock::now();
}

// Never destroyed: when the toolkit ends the process with exit() from inside the event loop
// (the display is lost), static destructors run after the toolkit's own, and forms torn down
// then would reach into what is gone. Forms go at the end of Run, or at the loop's shutdown.
TApplication* Application = new TApplication();

}  // namespace platform

#pragma once
// The application object: the display, the forms, the event loop and the error box.
#include <chrono>
#include <deque>
#include <optional>
#include "Classes.h"

namespace platform {

class TForm;

// <windows.h> makes AddForm (a print-spooler call) a macro for AddFormA or AddFormW, which would
// rename the member below in the units that include it and not in the others.
#undef AddForm

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Opens the display. No display, or one of fewer than 15 bits, ends the program with a
    // clear message and a non-zero exit status. From here on SIGTERM, SIGINT and SIGHUP close
    // the main form once the event in progress is done.
    void Initialize(int& argc, char** argv);
    // The program's file name without its folder, as messages on stderr begin.
    const String& ProgramFileName() const { return FProgramName; }
    const String& Title() const { return FTitle; }
    void SetTitle(const String& Value);

    // Creates the form from its description; the first form created becomes the main form.
    template <class T>
    void CreateForm(T*& Reference) {
        auto* Form = new T(this);
        Reference = Form;
        AddForm(Form);
    }
    TForm* MainForm() const { return FMainForm; }
    // Shows the main form and dispatches events until it has closed; then destroys the forms.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    void ProcessMessages();

    // Reports a failure in the error box. There is one box at a time: failures that come
    // while it waits or is open go into it, counted, with the last one's file. FileName, where
    // known, is the file the failure concerns.
    void ShowException(const String& Message, const String& FileName = {});
    // The first failure of the box that waits or is open; empty when there is none (for checks).
    std::deque<String> PendingErrors() const;
    // How long a box waits after the one before it was dismissed (5 s): time for a person to
    // reach the menu.
    void SetErrorBoxPause(std::chrono::milliseconds Pause) { FErrorBoxPause = Pause; }

private:
    friend class TForm;   // a destroyed main form lets go of MainForm; forms go before the display
    void AddForm(TForm* Form);
    void DestroyFormsAtShutdown();
    // The failures one box reports: the first, and those that came after it.
    struct TFailures {
        String Message;
        int Later = 0;
        String LastMessage;
        String LastFileName;
    };
    std::chrono::milliseconds PauseLeft() const;
    void ScheduleErrorBox(std::chrono::milliseconds Delay);
    void ShowNextError();
    String ErrorText() const;
    String FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FBoxOpen = false;
    std::optional<TFailures> FFailures;
    std::optional<std::chrono::steady_clock::time_point> FBoxDismissed;
    std::chrono::milliseconds FErrorBoxPause{5000};
    // The program's file name, for messages on stderr.
    String FProgramName = "program";
    bool FFormsGoAtShutdown = false;
};

extern TApplication* Application;

}  // namespace platform

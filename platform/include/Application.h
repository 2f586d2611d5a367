#pragma once
// The application object: the display, the forms, the event loop and the error box.
#include <deque>
#include <functional>
#include <memory>
#include "Classes.h"

namespace platform {

class TForm;

// <windows.h> makes AddForm (a print-spooler call) a macro for AddFormA or AddFormW, which would
// rename the member below in the units that include it and not in the others.
#undef AddForm

struct TApplicationHost;   // layer-internal: the toolkit's application and the error-box queue

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Opens the display. No display, or one of fewer than 15 bits, ends the program with a
    // clear message and a non-zero exit status. From here on SIGTERM, SIGINT and SIGHUP close
    // the main form once the event in progress is done.
    void Initialize(int& argc, char** argv);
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

    // The one entry from the toolkit into the program: runs Handler, and hands any failure
    // that escapes it to the error box, opened after the handler has returned.
    void Dispatch(const std::function<void()>& Handler);
    // Queues a failure for the error box: at most one waits behind the first, the newest;
    // identical waiting messages are merged. FileName, where known, is the file it concerns.
    void ShowException(const String& Message, const String& FileName = {});
    // Messages waiting for, or shown in, the error box (for checks).
    const std::deque<String>& PendingErrors() const { return FPendingErrors; }

    TApplicationHost* Host() const { return FHost.get(); }

private:
    friend class TForm;   // a destroyed main form lets go of MainForm
    void AddForm(TForm* Form);
    void ShowNextError();
    String FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FShowingError = false;
    bool FBoxOpen = false;
    // The program's file name, for messages on stderr.
    String FProgramName = "program";
    std::deque<String> FPendingErrors;
    std::unique_ptr<TApplicationHost> FHost;
};

extern TApplication* Application;

}  // namespace platform

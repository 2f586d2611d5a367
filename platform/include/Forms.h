#pragma once
// Forms, the application object and the screen.
#include <deque>
#include <functional>
#include <memory>
#include "Controls.h"

class TMainMenu;

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };

struct TFormWindow;   // layer-internal: the top-level Qt window and its client surface

// A top-level window built from its description (the resource named after its class).
// Its client area fits its visible controls when AutoSize is set.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Reads the description, wires handlers, binds fields. Called by Application->CreateForm.
    void LoadFromDescription();

    void SetCaption(const String& Value) override;
    void SetColor(TColor Value) override;
    void FontChanged() override;
    // Icon from an XPM resource by name.
    void SetIconResource(const String& Name);
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    // Designed values, stored for fidelity; layout is in pixels at 96 per inch either way.
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    void SetTextHeight(int Value) { FTextHeight = Value; }

    // Shows the form without blocking (centred as Position asks the first time) and brings
    // it to the front.
    void Show();
    void Hide();
    // The main form's close ends the program; another form's close only hides it.
    void Close();
    void SetVisible(bool Value) override;

    // Layer-internal.
    TFormWindow* Window() const { return FWindow.get(); }
    void RealignClient();

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // The form class's handler methods by name, for its description's events.
    virtual void DefineHandlers(THandlerTable& Handlers) { (void)Handlers; }
    // Binds the form's control pointers by name after loading (BindField).
    virtual void BindFields() {}

private:
    std::unique_ptr<TFormWindow> FWindow;
    TMainMenu* FMenu = nullptr;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    bool FAutoSize = false;
    bool FShownOnce = false;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
};

struct TApplicationHost;   // layer-internal: the Qt application and the error-box queue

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
    // identical waiting messages are merged.
    void ShowException(const String& Message);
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
    std::deque<String> FPendingErrors;
    std::unique_ptr<TApplicationHost> FHost;
};

extern TApplication* Application;

// The primary display: the RandR primary monitor, else the first monitor, else the root.
class TScreen {
public:
    int Width() const;
    int Height() const;
    // The pixel format a screen-compatible bitmap takes (follows the display's depth).
    TPixelFormat PixelFormat() const;
    // pf8bit only: the colormap's 256 entries.
    std::vector<TColor> Palette() const;
};

extern TScreen* Screen;

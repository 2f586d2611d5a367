#pragma once
// The back end: what the portable classes ask of a toolkit, one small interface per job.
//
// Every interface here is reached the same way: through a function that the back end linked
// into the program defines. A service the process has one of is a reference,
// `TEventLoop& EventLoop();`; a thing made per object is a factory returning its own,
// `std::unique_ptr<TFormWindow> NewFormWindow(TForm&);`. Nothing here names a toolkit or an
// operating system, so a second back end implements the same headers.
//
// A back end reaches behind the public classes (a control's native side, a form's window)
// through TLayerAccess (LayerAccess.h, in core/).
//
// Callbacks the core hands to a back end are its entries into the core and see to their own
// failures (through the core's dispatch point where they can fail), so the back end calls them
// as they are. Where a back end calls the core otherwise (a paint, a key, the frame's close
// button), it goes through DispatchEvent (Dispatch.h).
#include <chrono>
#include <functional>
#include "SysUtils.h"

namespace platform {

// The event loop of the one thread the program runs on, and the modal error box.
class TEventLoop {
public:
    virtual ~TEventLoop() = default;

    // Opens the display with the program's arguments (the toolkit takes its own options from
    // them). No usable display ends the program with a message on stderr and status 1.
    virtual void Open(int& argc, char** argv, const String& ProgramName) = 0;
    // Whether there is a loop to run events in (opened here, or by the caller beforehand).
    virtual bool Ready() const = 0;
    // Runs events until Quit.
    virtual void Run() = 0;
    // Makes Run return once the event in progress is done.
    virtual void Quit() = 0;
    // Handles the events that wait now, and returns.
    virtual void ProcessPending() = 0;
    // Calls Call from the loop once Delay has passed (precisely: within a millisecond or two),
    // never from inside the caller.
    virtual void Post(std::function<void()> Call, std::chrono::milliseconds Delay = {}) = 0;
    // Hook runs once when the display is about to go (after Run, or when the toolkit ends the
    // process itself), while the toolkit still exists; the last hook added runs first.
    virtual void AtShutdown(std::function<void()> Hook) = 0;
    // What the system's request to end the program does (SIGTERM and its kin, the session
    // ending): Handler runs from the loop, once the event in progress is done.
    virtual void OnTerminateRequest(std::function<void()> Handler) = 0;
    // Lets go of what Open made: the display and the toolkit's application.
    virtual void Close() = 0;

    // The error box: Text under the error icon, one OK button, titled Title; returns when it
    // is dismissed. Events go on in the meantime (ticks included).
    virtual void ShowErrorBox(const String& Title, const String& Text) = 0;
    // Changes the text of the box on screen, which fits itself to it.
    virtual void SetErrorBoxText(const String& Text) = 0;
    // Whether a person is working one of the program's menus: a menu is open, or a menu bar has
    // the keyboard (after Alt or F10). A box opening then would close the menu under their keys.
    virtual bool MenuInUse() const = 0;
};

TEventLoop& EventLoop();

}  // namespace platform

#pragma once
// Layer-internal: a route that asks the user first (the portal's routes), behind the
// ask-once gate. The program's shot calls Shot with where it came from; the grant lasts for
// the run, a refusal is reported once, and shots that come while the desktop asks are skipped.
#include <functional>
#include <string>
class QEventLoop;
#include "DesktopCapture.h"
#include "DesktopConsent.h"

namespace platform {

// What the shot's failure says when the user refused.
inline constexpr const char* ScreenRefusedMessage = "The desktop did not allow the screen to be captured";

// TimedOut: the desktop did not answer in time; the shot that waited fails, the next asks again.
enum class TAskAnswer { Granted, Refused, Unavailable, TimedOut };

class TAskingRoute : public TDesktopCapture {
public:
    // Why, for the log, where the answer is no grant.
    using TAnswered = std::function<void(TAskAnswer, const std::string& Why)>;
    // Asks the desktop, asynchronously; Answered comes once, from the event loop.
    virtual void Ask(TAnswered Answered) = 0;
    // False once the desktop has taken the grant back (it closed the session).
    virtual bool StillGranted() const = 0;
};

// What the gate made of a shot. A route that could not deliver throws ECaptureFailure instead:
// for this shot alone (a failed shot as any other), or for the route (it does not work here:
// move on to the next one).
enum class TShotOutcome {
    Captured,        // the route's Monitor and Read hold the screen now
    Skipped,         // the desktop is asking (or busy): nothing done, nothing queued
    Refused,         // the user said no: report it (one box)
    FailedSilently,  // refused, already reported in this series
};

class TAskingCapture {
public:
    explicit TAskingCapture(TAskingRoute& Route) : FRoute(Route) {}

    // "Старт мультисьемка": the question goes out now, ahead of the first tick.
    void SeriesStarted();
    TShotOutcome Shot(TEventOrigin Origin);
    bool Unavailable() const { return !FUnavailable.empty(); }
    TAskingRoute& Route() { return FRoute; }

private:
    void AskNow();
    void WaitForAnswer();
    // What the consent step leads to for this shot.
    TShotOutcome Follow(TConsentStep Step);
    TShotOutcome Capture();

    TAskingRoute& FRoute;
    TDesktopConsent FConsent;
    // Why the route does not work here; empty while it may.
    std::string FUnavailable;
    bool FBusy = false;
    bool FTimedOut = false;
    unsigned FQuestion = 0;
    QEventLoop* FWaiting = nullptr;
};

}  // namespace platform

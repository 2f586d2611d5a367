#pragma once
// Layer-internal: a route that asks the user first (the portal's routes), behind the
// ask-once gate. The program's shot calls Shot with where it came from; the grant lasts for
// the run, a refusal is reported once, and shots that come while the desktop asks are skipped.
#include <functional>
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
    using TAnswered = std::function<void(TAskAnswer)>;
    // Asks the desktop, asynchronously; Answered comes once, from the event loop.
    virtual void Ask(TAnswered Answered) = 0;
    // False once the desktop has taken the grant back (it closed the session).
    virtual bool StillGranted() const = 0;
};

enum class TShotOutcome {
    Captured,        // the route's Monitor and Read hold the screen now
    Skipped,         // the desktop is asking (or busy): nothing done, nothing queued
    Refused,         // the user said no: report it (one box)
    FailedSilently,  // refused, already reported in this series
    Failed,          // the route could not deliver: a failed shot as any other
    Unavailable,     // the route does not work here: move on to the next one
};

class TAskingCapture {
public:
    explicit TAskingCapture(TAskingRoute& Route) : FRoute(Route) {}

    // "Старт мультисьемка": the question goes out now, ahead of the first tick.
    void SeriesStarted();
    TShotOutcome Shot(TEventOrigin Origin);
    bool Unavailable() const { return FUnavailable; }
    TAskingRoute& Route() { return FRoute; }

private:
    void AskNow();
    void WaitForAnswer();
    // What the consent step leads to for this shot.
    TShotOutcome Follow(TConsentStep Step);
    TShotOutcome Capture();

    TAskingRoute& FRoute;
    TDesktopConsent FConsent;
    bool FUnavailable = false;
    bool FBusy = false;
    bool FTimedOut = false;
    unsigned FQuestion = 0;
    QEventLoop* FWaiting = nullptr;
};

}  // namespace platform

#pragma once
// Layer-internal: asking the desktop once per run. Routes that need the user's consent (the
// portal's dialogs) pass every shot through this gate. The grant lasts for the run and is kept
// nowhere else; a refusal is reported by one shot, the ticks after it in the same series fail
// quietly, and the next click or series asks again. Shots that come while the question is
// open are skipped, never queued. A shot of the user's (a click) waits for the answer; a tick
// does not.
#include "Dispatch.h"

namespace platform {

enum class TConsentStep {
    Capture,        // consent given: take the shot
    AskAndWait,     // ask now and wait for the answer within this shot, then call Answered()
    AskAndSkip,     // ask now; this shot is skipped
    Skip,           // the question is open: this shot is skipped
    ReportRefusal,  // refused: this shot fails with the refusal, shown to the user
    FailSilently,   // refused and already shown in this series: fails without a word
};

class TDesktopConsent {
public:
    // A series starts: true when the question is to be asked now, ahead of its first tick.
    bool SeriesStarted();
    // What a shot does now.
    TConsentStep Next(TEventOrigin Origin);
    // What the shot that waited (AskAndWait) does once the wait is over.
    TConsentStep Answered();

    // The answer to the question last asked.
    void Granted();
    void Refused();
    // The desktop took the grant back (it closed the session): the next shot asks again.
    void Lost();

    bool Asking() const { return FState == TConsentState::Asking; }
    bool Given() const { return FState == TConsentState::Granted; }

private:
    enum class TConsentState { Unasked, Asking, Granted, Refused };
    void Ask();
    TConsentStep Refusal();

    TConsentState FState = TConsentState::Unasked;
    bool FRefusalShown = false;
};

}  // namespace platform

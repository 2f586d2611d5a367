/*
 * Tracks the desktop's consent as a state and tells the caller what to do with each shot. Next or
 * SeriesStarted opens a question, Granted or Refused records the answer, and Answered turns it
 * into a step for the shot that waited.
 */
#include "DesktopConsent.h"

namespace platform {

void TDesktopConsent::Ask() {
    FState = TState::Asking;
    FRefusalShown = false;
}

// A refusal is reported once per question; Ask and Lost rearm the report.
TConsentStep TDesktopConsent::Refusal() {
    if (FRefusalShown) return TConsentStep::FailSilently;
    FRefusalShown = true;
    return TConsentStep::ReportRefusal;
}

bool TDesktopConsent::SeriesStarted() {
    if (FState == TState::Asking || FState == TState::Granted) return false;
    Ask();
    return true;
}

TConsentStep TDesktopConsent::Next(TEventOrigin Origin) {
    switch (FState) {
        case TState::Granted: return TConsentStep::Capture;
        case TState::Asking: return TConsentStep::Skip;
        case TState::Unasked:
            Ask();
            return Origin == TEventOrigin::User ? TConsentStep::AskAndWait : TConsentStep::AskAndSkip;
        case TState::Refused:
            // A tick does not reopen a refused question; a user's shot or a new series does.
            if (Origin == TEventOrigin::Tick) return Refusal();
            Ask();
            return TConsentStep::AskAndWait;
    }
    return TConsentStep::Skip;
}

TConsentStep TDesktopConsent::Answered() {
    if (FState == TState::Granted) return TConsentStep::Capture;
    if (FState == TState::Refused) return Refusal();
    // The wait ended without an answer (the program is closing, or the grant went at once).
    return TConsentStep::Skip;
}

// An answer arriving after Lost is ignored, since no question is open then.
void TDesktopConsent::Granted() {
    if (FState == TState::Asking) FState = TState::Granted;
}

void TDesktopConsent::Refused() {
    if (FState == TState::Asking) FState = TState::Refused;
}

void TDesktopConsent::Lost() {
    FState = TState::Unasked;
    FRefusalShown = false;
}

}  // namespace platform

/*
 * Keeps the state of the question put to the user and turns each shot into the step its caller
 * must take. SeriesStarted or Next opens the question, Granted, Refused or Lost closes it, and
 * Answered tells the shot that waited what came of it.
 */
#include "DesktopConsent.h"

namespace platform {

void TDesktopConsent::Ask() {
    FState = TConsentState::Asking;
    FRefusalShown = false;
}

TConsentStep TDesktopConsent::Refusal() {
    if (FRefusalShown) return TConsentStep::FailSilently;
    FRefusalShown = true;
    return TConsentStep::ReportRefusal;
}

bool TDesktopConsent::SeriesStarted() {
    if (FState == TConsentState::Asking || FState == TConsentState::Granted) return false;
    Ask();
    return true;
}

TConsentStep TDesktopConsent::Next(TEventOrigin Origin) {
    switch (FState) {
        case TConsentState::Granted: return TConsentStep::Capture;
        case TConsentState::Asking: return TConsentStep::Skip;
        case TConsentState::Unasked:
            Ask();
            return Origin == TEventOrigin::User ? TConsentStep::AskAndWait : TConsentStep::AskAndSkip;
        case TConsentState::Refused:
            // A tick does not reopen a refused question, else a running series would bring the
            // dialog back again and again.
            if (Origin == TEventOrigin::Tick) return Refusal();
            Ask();
            return TConsentStep::AskAndWait;
    }
    return TConsentStep::Skip;
}

TConsentStep TDesktopConsent::Answered() {
    if (FState == TConsentState::Granted) return TConsentStep::Capture;
    if (FState == TConsentState::Refused) return Refusal();
    // The wait ended without an answer (the program is closing, or the grant went at once).
    return TConsentStep::Skip;
}

void TDesktopConsent::Granted() {
    // An answer that comes when no question is open, say after Lost, changes nothing.
    if (FState == TConsentState::Asking) FState = TConsentState::Granted;
}

void TDesktopConsent::Refused() {
    if (FState == TConsentState::Asking) FState = TConsentState::Refused;
}

void TDesktopConsent::Lost() {
    FState = TConsentState::Unasked;
    FRefusalShown = false;
}

}  // namespace platform

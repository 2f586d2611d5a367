#include "AskingCapture.h"

#include <QEventLoop>
#include "CaptureFailure.h"

namespace platform {

void TAskingCapture::SeriesStarted() {
    if (Unavailable()) return;
    if (FConsent.Given() && !FRoute.StillGranted()) FConsent.Lost();
    if (FConsent.SeriesStarted()) AskNow();
}

TShotOutcome TAskingCapture::Shot(TEventOrigin Origin) {
    if (Unavailable()) throw ECaptureFailure(FUnavailable, ECaptureFailure::ThisRoute);
    // A shot already waits on the desktop within this one thread: this one comes in between.
    if (FBusy) return TShotOutcome::Skipped;
    if (FConsent.Given() && !FRoute.StillGranted()) FConsent.Lost();
    const TConsentStep Step = FConsent.Next(Origin);
    if (Step == TConsentStep::AskAndWait) {
        AskNow();
        WaitForAnswer();
        if (Unavailable()) throw ECaptureFailure(FUnavailable, ECaptureFailure::ThisRoute);
        if (FTimedOut) throw ECaptureFailure("the desktop did not answer in time");
        return Follow(FConsent.Answered());
    }
    if (Step == TConsentStep::AskAndSkip) AskNow();
    return Follow(Step);
}

TShotOutcome TAskingCapture::Follow(TConsentStep Step) {
    switch (Step) {
        case TConsentStep::Capture: return Capture();
        case TConsentStep::ReportRefusal: return TShotOutcome::Refused;
        case TConsentStep::FailSilently: return TShotOutcome::FailedSilently;
        default: return TShotOutcome::Skipped;
    }
}

TShotOutcome TAskingCapture::Capture() {
    FBusy = true;
    try {
        FRoute.Grab();
    } catch (...) {
        FBusy = false;
        throw;
    }
    FBusy = false;
    return TShotOutcome::Captured;
}

void TAskingCapture::AskNow() {
    const unsigned Question = ++FQuestion;
    FTimedOut = false;
    FRoute.Ask([this, Question](TAskAnswer Answer, const std::string& Why) {
        if (Question != FQuestion) return;
        if (Answer == TAskAnswer::Granted) FConsent.Granted();
        else if (Answer == TAskAnswer::Refused) FConsent.Refused();
        else if (Answer == TAskAnswer::TimedOut) {
            // Not a refusal, and no reason to give the route up: a person may have left the
            // dialog, or the desktop may answer next time.
            FTimedOut = true;
            FConsent.Lost();
        } else {
            FUnavailable = Why.empty() ? "the desktop cannot ask" : Why;
            FConsent.Lost();
        }
        if (FWaiting) FWaiting->quit();
    });
}

// The desktop's dialog is open: events go on (the window repaints, ticks come and are
// skipped) until the answer is in or the program ends.
void TAskingCapture::WaitForAnswer() {
    if (!FConsent.Asking()) return;
    FBusy = true;
    QEventLoop Wait;
    FWaiting = &Wait;
    // Ends with the answer, or when the application quits (that ends every loop).
    Wait.exec();
    FWaiting = nullptr;
    FBusy = false;
}

}  // namespace platform

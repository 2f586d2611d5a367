// The ask-once gate: what each shot does as the desktop's question is asked and answered.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DesktopConsent.h"

using namespace platform;

namespace {

// There is no default case, so a compiler that warns about switches can point out an enumerator
// missing here. Such a value gives "?", which matches no step named in the scenarios.
const char* NameOf(TConsentStep Step) {
    switch (Step) {
        case TConsentStep::Capture: return "Capture";
        case TConsentStep::AskAndWait: return "AskAndWait";
        case TConsentStep::AskAndSkip: return "AskAndSkip";
        case TConsentStep::Skip: return "Skip";
        case TConsentStep::ReportRefusal: return "ReportRefusal";
        case TConsentStep::FailSilently: return "FailSilently";
    }
    return "?";
}

// Events in order; a shot names the step it must get: "click:AskAndWait", "tick:Skip",
// "answered:Capture", "series:ask" or "series:none"; "grant", "refuse" and "lose" are the
// desktop's doing.
void Play(const std::string& Events) {
    // Each scenario starts with a new gate, so nothing carries over from one to the next.
    TDesktopConsent Consent;
    std::istringstream In(Events);
    for (std::string Event; In >> Event;) {
        // Without a colon, find gives npos and substr takes the whole word: "grant" has Kind
        // "grant" and an empty Want, while "tick:Skip" splits into "tick" and "Skip".
        const std::string Kind = Event.substr(0, Event.find(':'));
        const std::string Want = Event.find(':') == std::string::npos ? "" : Event.substr(Event.find(':') + 1);
        // Stays empty for "grant", "refuse" and "lose", which equals their empty Want; a step
        // written after one of these would fail the comparison.
        std::string Got;
        if (Kind == "click") Got = NameOf(Consent.Next(TEventOrigin::User));
        else if (Kind == "tick") Got = NameOf(Consent.Next(TEventOrigin::Tick));
        else if (Kind == "answered") Got = NameOf(Consent.Answered());
        else if (Kind == "series") Got = Consent.SeriesStarted() ? "ask" : "none";
        else if (Kind == "grant") Consent.Granted();
        else if (Kind == "refuse") Consent.Refused();
        else if (Kind == "lose") Consent.Lost();
        else FAIL() << "unknown event " << Event;
        // A mismatch is recorded and the play goes on, whereas an unknown event returns from Play
        // at once.
        EXPECT_EQ(Got, Want) << "at " << Event << " in: " << Events;
    }
}

struct TScenario {
    const char* Name;
    const char* Events;
};

// Events are split at blanks, so none may contain one. "answered" stands for the waiting click
// looking at the result, so it follows a click:AskAndWait; after series:ask nobody waits, and the
// next tick meets the answer instead. In "answered:Skip tick:Skip" the question is still open
// after the wait, so the tick does not ask again.
const TScenario Scenarios[] = {
    {"a first click asks, waits, then shoots; no question after",
     "click:AskAndWait grant answered:Capture tick:Capture click:Capture series:none tick:Capture"},
    {"ticks and clicks while the question is open are skipped",
     "series:ask tick:Skip click:Skip tick:Skip grant tick:Capture"},
    {"a first tick with no series start asks and is skipped", "tick:AskAndSkip tick:Skip grant tick:Capture"},
    {"a refusal in a series is shown once, then its ticks fail quietly",
     "series:ask tick:Skip refuse tick:ReportRefusal tick:FailSilently tick:FailSilently"},
    {"the next series asks again and may show the refusal again",
     "series:ask refuse tick:ReportRefusal tick:FailSilently series:ask tick:Skip refuse tick:ReportRefusal"},
    {"a click after a refusal asks again", "series:ask refuse tick:ReportRefusal click:AskAndWait grant answered:Capture"},
    {"a refused click shows it; the ticks after it do not",
     "click:AskAndWait refuse answered:ReportRefusal tick:FailSilently click:AskAndWait"},
    {"a grant the desktop took back is asked for again", "click:AskAndWait grant answered:Capture lose click:AskAndWait"},
    {"a series started after the grant was lost asks at once", "series:ask grant lose series:ask tick:Skip"},
    {"a wait that ends with no answer skips the shot", "click:AskAndWait answered:Skip tick:Skip"},
    {"answers to no question change nothing", "grant refuse click:AskAndWait grant answered:Capture refuse tick:Capture"},
};

class DesktopConsentTest : public ::testing::TestWithParam<TScenario> {};

TEST_P(DesktopConsentTest, Steps) { Play(GetParam().Events); }

INSTANTIATE_TEST_SUITE_P(Scenarios, DesktopConsentTest, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<TScenario>& Info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs each name to be unique. "a first click asks, waits" becomes
                             // "a_first_click_asks__waits", so two scenario names that differ only
                             // in punctuation would clash.
                             std::string Name;
                             for (const char* C = Info.param.Name; *C; ++C) Name += std::isalnum(*C) ? *C : '_';
                             return Name;
                         });

}  // namespace

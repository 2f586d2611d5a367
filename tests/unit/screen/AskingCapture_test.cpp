// A route that asks first, behind the gate: the shot that asks waits with events going on,
// and what comes in meanwhile is skipped, not queued.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <string>
#include <vector>

#include "AskingCapture.h"
#include "CaptureFailure.h"

using namespace platform;

namespace {

// Answers each question from the event loop after a while; counts questions and grabs.
class TFakeRoute : public TAskingRoute {
public:
    // Ask copies this when the question is put, so a change made while a question is open counts
    // only from the next question on.
    TAskAnswer Answer = TAskAnswer::Granted;
    int AnswerAfterMs = 50;
    bool Granted = true;
    bool GrabFails = false;
    // Above zero, Grab runs its own event loop for that long, so other timers can fire in the
    // middle of a shot; at zero it goes straight on.
    int GrabWaitsMs = 0;
    int Questions = 0;
    int Grabs = 0;

    // Returns before any answer exists. The callback runs later from the event loop, so the lambda
    // holds copies of the callback, answer and reason, as these locals are gone by then.
    void Ask(TAnswered Answered) override {
        ++Questions;
        const TAskAnswer Given = Answer;
        const std::string Why = Given == TAskAnswer::Granted ? "" : "the fake portal says no";
        QTimer::singleShot(AnswerAfterMs, [Answered, Given, Why] { Answered(Given, Why); });
    }
    bool StillGranted() const override { return Granted; }
    void Grab() override {
        // Counted before the wait and the throw, so a grab that fails counts too.
        ++Grabs;
        if (GrabWaitsMs > 0) {
            // As the Screenshot portal's call: the answer is awaited with events going on.
            QEventLoop Wait;
            QTimer::singleShot(GrabWaitsMs, &Wait, &QEventLoop::quit);
            Wait.exec();
        }
        if (GrabFails) throw ECaptureFailure("the fake grab fails");
    }
    QRect Monitor() const override { return {0, 0, 1, 1}; }
    TPixelBuffer Read(const QRect&) override { return {}; }
};

// What the failure a shot throws holds: "shot: WHY" (this shot failed), "route: WHY" (the route
// does not work here); "none" when the shot throws none.
std::string FailureOf(TAskingCapture& Capture, TEventOrigin Origin) {
    // The outcome is dropped, so "none" also stands for a shot that was skipped or refused without
    // a throw. Exceptions of other types pass through to the test.
    try {
        Capture.Shot(Origin);
    } catch (const ECaptureFailure& Failure) {
        return (Failure.RouteServes() ? "shot: " : "route: ") + Failure.Why();
    }
    return "none";
}

// The ticks at 10, 40 and 80 ms all fall before the answer at 120 ms. They can run only if the
// click's Shot keeps events going while it waits; a Shot that blocked would leave Meanwhile empty.
TEST(AskingCaptureTest, TicksDuringTheQuestionAreSkippedAndTheClickShootsOnceGranted) {
    TFakeRoute Route;
    Route.AnswerAfterMs = 120;
    TAskingCapture Capture(Route);
    std::vector<TShotOutcome> Meanwhile;
    for (const int Ms : {10, 40, 80}) {
        QTimer::singleShot(Ms, [&] { Meanwhile.push_back(Capture.Shot(TEventOrigin::Tick)); });
    }
    EXPECT_EQ(Capture.Shot(TEventOrigin::User), TShotOutcome::Captured);
    EXPECT_EQ(Meanwhile, std::vector<TShotOutcome>(3, TShotOutcome::Skipped));
    EXPECT_EQ(Route.Questions, 1);
    EXPECT_EQ(Route.Grabs, 1);
    // The grant outlasts the click: this tick captures at once and the question count stays at 1.
    EXPECT_EQ(Capture.Shot(TEventOrigin::Tick), TShotOutcome::Captured);
    EXPECT_EQ(Route.Questions, 1);
}

TEST(AskingCaptureTest, AShotWaitingOnTheDesktopIsNotEnteredAgain) {
    TFakeRoute Route;
    TAskingCapture Capture(Route);
    // Gets the grant while grabs are still instant, so the next shot spends its 100 ms in Grab and
    // not in a question. The tick at 30 ms lands inside that wait.
    ASSERT_EQ(Capture.Shot(TEventOrigin::User), TShotOutcome::Captured);
    Route.GrabWaitsMs = 100;
    std::vector<TShotOutcome> Meanwhile;
    QTimer::singleShot(30, [&] { Meanwhile.push_back(Capture.Shot(TEventOrigin::Tick)); });
    EXPECT_EQ(Capture.Shot(TEventOrigin::Tick), TShotOutcome::Captured);
    EXPECT_EQ(Meanwhile, std::vector<TShotOutcome>{TShotOutcome::Skipped});
    // One grab for the first shot and one for the waiting tick; the skipped tick never reached
    // Grab.
    EXPECT_EQ(Route.Grabs, 2);
}

// A refusal comes back as an outcome, not as an exception. The ticks after it neither ask again
// nor grab, hence one question and no grabs.
TEST(AskingCaptureTest, ARefusedClickIsReportedAndTheTicksAfterItAreQuiet) {
    TFakeRoute Route;
    Route.Answer = TAskAnswer::Refused;
    TAskingCapture Capture(Route);
    EXPECT_EQ(Capture.Shot(TEventOrigin::User), TShotOutcome::Refused);
    EXPECT_EQ(Capture.Shot(TEventOrigin::Tick), TShotOutcome::FailedSilently);
    EXPECT_EQ(Capture.Shot(TEventOrigin::Tick), TShotOutcome::FailedSilently);
    EXPECT_EQ(Route.Questions, 1);
    EXPECT_EQ(Route.Grabs, 0);
}

TEST(AskingCaptureTest, ASeriesAsksAheadAndItsTicksWaitForNothing) {
    TFakeRoute Route;
    TAskingCapture Capture(Route);
    Capture.SeriesStarted();
    // SeriesStarted has put the question, but its answer needs the event loop, which has not run
    // yet. The loop below runs 150 ms, three times the 50 ms delay, so the grant is in before the
    // next tick.
    EXPECT_EQ(Capture.Shot(TEventOrigin::Tick), TShotOutcome::Skipped);
    QEventLoop Wait;
    QTimer::singleShot(Route.AnswerAfterMs * 3, &Wait, &QEventLoop::quit);
    Wait.exec();
    EXPECT_EQ(Capture.Shot(TEventOrigin::Tick), TShotOutcome::Captured);
    EXPECT_EQ(Route.Questions, 1);
}

TEST(AskingCaptureTest, ARouteThatCannotServeIsLeftForGood) {
    TFakeRoute Route;
    Route.Answer = TAskAnswer::Unavailable;
    TAskingCapture Capture(Route);
    EXPECT_EQ(FailureOf(Capture, TEventOrigin::User), "route: the fake portal says no");
    Capture.SeriesStarted();
    // The route's own reason is kept and thrown again; neither the new series nor the tick puts a
    // second question.
    EXPECT_EQ(FailureOf(Capture, TEventOrigin::Tick), "route: the fake portal says no");
    EXPECT_TRUE(Capture.Unavailable());
    EXPECT_EQ(Route.Questions, 1);
}

TEST(AskingCaptureTest, AGrantTakenBackIsAskedForAgainAndAFailedGrabIsAFailedShot) {
    TFakeRoute Route;
    TAskingCapture Capture(Route);
    EXPECT_EQ(Capture.Shot(TEventOrigin::User), TShotOutcome::Captured);
    // StillGranted now says no, so the click asks a second time. The answer is again a grant, so
    // Grab runs and throws, and the failure counts against the shot, not the route.
    Route.Granted = false;
    Route.GrabFails = true;
    EXPECT_EQ(FailureOf(Capture, TEventOrigin::User), "shot: the fake grab fails");
    EXPECT_EQ(Route.Questions, 2);
}

TEST(AskingCaptureTest, AQuestionLeftUnansweredFailsTheClickAndTheNextShotAsksAgain) {
    TFakeRoute Route;
    Route.Answer = TAskAnswer::TimedOut;
    Route.AnswerAfterMs = 100;
    TAskingCapture Capture(Route);
    std::vector<TShotOutcome> Meanwhile;
    QTimer::singleShot(30, [&] { Meanwhile.push_back(Capture.Shot(TEventOrigin::Tick)); });
    // The reason here is the capture's own text, not the one the fake route passes along with its
    // answer.
    EXPECT_EQ(FailureOf(Capture, TEventOrigin::User), "shot: the desktop did not answer in time");
    EXPECT_EQ(Meanwhile, std::vector<TShotOutcome>{TShotOutcome::Skipped});
    EXPECT_FALSE(Capture.Unavailable());
    // A tick then asks again without waiting; once the desktop answers, shots are taken.
    EXPECT_EQ(Capture.Shot(TEventOrigin::Tick), TShotOutcome::Skipped);
    EXPECT_EQ(Route.Questions, 2);
    // The tick's question already holds a copy of TimedOut, so this grant serves only the third
    // question. The 300 ms loop lets the second one run out at 100 ms, and the last click then
    // asks afresh.
    Route.Answer = TAskAnswer::Granted;
    EXPECT_EQ(Capture.Shot(TEventOrigin::User), TShotOutcome::Skipped);  // the tick's question is open
    QEventLoop Wait;
    QTimer::singleShot(Route.AnswerAfterMs * 3, &Wait, &QEventLoop::quit);
    Wait.exec();
    EXPECT_EQ(Capture.Shot(TEventOrigin::User), TShotOutcome::Captured);
    EXPECT_EQ(Route.Questions, 3);
}

}  // namespace

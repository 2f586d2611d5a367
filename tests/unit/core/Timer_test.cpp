// The timer: states, period keeping, no piling up, no timer to be had, and loading from a
// description. Ticks are counted over event loops run for a bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "ExtCtrls.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop for Ms milliseconds, with Actions queued at their given times.
// The back end's own loop, so that every back end runs these tests.
void RunFor(int Ms, const std::vector<std::pair<int, std::function<void()>>>& Actions = {}) {
    TEventLoop& Loop = EventLoop();
    for (const auto& [At, Action] : Actions) Loop.Post(Action, std::chrono::milliseconds(At));
    Loop.Post([&Loop] { Loop.Quit(); }, std::chrono::milliseconds(Ms));
    Loop.Run();
}

// Records each tick's time, in milliseconds since Start, and its sender.
struct TTickLog {
    Clock::time_point Start = Clock::now();
    std::vector<double> Times;
    std::vector<TObject*> Senders;

    TNotifyEvent Handler() {
        return [this](TObject* Sender) {
            Times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Start).count());
            Senders.push_back(Sender);
        };
    }
    void Restart() { Start = Clock::now(); }
};

TEST(Timer, DefaultsToEnabledEverySecond) {
    TTimer Timer(nullptr);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_EQ(Timer.Interval(), 1000);
}

TEST(Timer, RunningTimerTicksEveryIntervalWithItselfAsSender) {
    TTimer Timer(nullptr);
    TTickLog Log;
    Timer.SetOnTimer(Log.Handler());
    Timer.SetInterval(50);
    Log.Restart();
    RunFor(330);
    EXPECT_GE(Log.Times.size(), 5u);
    EXPECT_LE(Log.Times.size(), 7u);
    ASSERT_FALSE(Log.Times.empty());
    EXPECT_GE(Log.Times.front(), 45.0) << "the first tick comes one interval after the start";
    for (TObject* Sender : Log.Senders) EXPECT_EQ(Sender, &Timer);
}

TEST(Timer, StoppedTimerDoesNotTickAndStoppingAgainChangesNothing) {
    TTimer Timer(nullptr);
    TTickLog Log;
    Timer.SetOnTimer(Log.Handler());
    Timer.SetInterval(30);
    Timer.SetEnabled(false);
    RunFor(150);
    EXPECT_NO_THROW(Timer.SetEnabled(false));
    EXPECT_FALSE(Timer.Enabled());
    RunFor(100);
    EXPECT_TRUE(Log.Times.empty());
}

TEST(Timer, DisablingStopsFurtherTicks) {
    TTimer Timer(nullptr);
    int Ticks = 0;
    Timer.SetInterval(30);
    Timer.SetOnTimer([&](TObject*) {
        ++Ticks;
        Timer.SetEnabled(false);
    });
    RunFor(250);
    EXPECT_EQ(Ticks, 1);
    EXPECT_FALSE(Timer.Enabled());
}

TEST(Timer, IntervalChangedWhileStoppedDoesNotStartIt) {
    TTimer Timer(nullptr);
    TTickLog Log;
    Timer.SetOnTimer(Log.Handler());
    Timer.SetEnabled(false);
    Timer.SetInterval(30);
    RunFor(150);
    EXPECT_TRUE(Log.Times.empty());
    EXPECT_EQ(Timer.Interval(), 30);
    EXPECT_FALSE(Timer.Enabled());
}

TEST(Timer, ZeroIntervalGivesNoTicksUntilAnIntervalIsSet) {
    TTimer Timer(nullptr);
    TTickLog Log;
    Timer.SetOnTimer(Log.Handler());
    Timer.SetInterval(0);
    RunFor(120);
    EXPECT_TRUE(Log.Times.empty());
    EXPECT_TRUE(Timer.Enabled());
    Timer.SetInterval(30);
    RunFor(120);
    EXPECT_FALSE(Log.Times.empty());
}

// What happens to the running period when something is set 120 ms into a 200 ms period.
struct TMidPeriodCase {
    const char* Name;
    std::function<void(TTimer&)> Action;
    double FirstTickFrom, FirstTickBefore;   // expected window of the first tick, ms from start
};

void PrintTo(const TMidPeriodCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TimerMidPeriod : public ::testing::TestWithParam<TMidPeriodCase> {};

TEST_P(TimerMidPeriod, FirstTickFallsInItsWindow) {
    TTimer Timer(nullptr);
    Timer.SetEnabled(false);
    Timer.SetInterval(200);
    TTickLog Log;
    Timer.SetOnTimer(Log.Handler());
    Log.Restart();
    Timer.SetEnabled(true);
    RunFor(500, {{120, [&] { GetParam().Action(Timer); }}});
    ASSERT_FALSE(Log.Times.empty());
    EXPECT_GE(Log.Times.front(), GetParam().FirstTickFrom);
    EXPECT_LT(Log.Times.front(), GetParam().FirstTickBefore);
}

INSTANTIATE_TEST_SUITE_P(Actions, TimerMidPeriod, ::testing::Values(
    // Enabling an enabled timer keeps the period: a restart would put the tick at 320 ms.
    TMidPeriodCase{"EnableAgain", [](TTimer& T) { T.SetEnabled(true); }, 190, 280},
    TMidPeriodCase{"SameInterval", [](TTimer& T) { T.SetInterval(200); }, 190, 280},
    // A new interval restarts the period from the change: 120 + 300 ms.
    TMidPeriodCase{"NewInterval", [](TTimer& T) { T.SetInterval(300); }, 410, 500}),
    [](const auto& Info) { return String(Info.param.Name); });

TEST(Timer, SlowHandlerDoesNotMakeTicksPileUp) {
    TTimer Timer(nullptr);
    TTickLog Log;
    Timer.SetInterval(20);
    TNotifyEvent Record = Log.Handler();
    Timer.SetOnTimer([&](TObject* Sender) {
        Record(Sender);
        // The first tick blocks for several intervals.
        if (Log.Times.size() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    Log.Restart();
    RunFor(400);
    ASSERT_GE(Log.Times.size(), 3u);
    // Ticks held back by the blocked loop would come back to back, several in a row. Two close
    // together are only one tick delivered late by a busy machine and the next one on time;
    // three inside half an interval are a pile-up.
    for (size_t i = 3; i < Log.Times.size(); ++i)
        EXPECT_GE(Log.Times[i] - Log.Times[i - 2], 10.0) << "ticks " << i - 2 << " to " << i << " came in a burst";
    // 150 ms blocked out of 400: at most the ticks of the other 250 ms, plus the first.
    EXPECT_LE(Log.Times.size(), 250u / 20u + 2u);
}

// ---- Loading from a description -------------------------------------------------------------

struct TTickSink {
    int Ticks = 0;
    void Tick(TObject*) { ++Ticks; }
};

TEST(Timer, DescriptionSetsItsPropertiesAndWiresItsHandler) {
    TTickSink Sink;
    THandlerTable Handlers;
    Handlers.Add("Tick", &Sink, &TTickSink::Tick);
    TComponent Root(nullptr);
    TDescriptionReader(&Root, Handlers, "timer.form")
        .Read("object Root: TComponent\n"
              "  object Timer1: TTimer\n    Enabled = false\n    Interval = 2000\n    OnTimer = Tick\n  end\n"
              "  object Timer2: TTimer\n    Interval = 40\n    OnTimer = Tick\n  end\n"
              "end\n");
    auto* Timer1 = dynamic_cast<TTimer*>(Root.FindComponent("Timer1"));
    auto* Timer2 = dynamic_cast<TTimer*>(Root.FindComponent("Timer2"));
    ASSERT_TRUE(Timer1 && Timer2);
    EXPECT_FALSE(Timer1->Enabled());
    EXPECT_EQ(Timer1->Interval(), 2000);
    EXPECT_TRUE(Timer2->Enabled());
    RunFor(150);
    EXPECT_GE(Sink.Ticks, 2) << "the enabled one runs once loaded";
    EXPECT_LE(Sink.Ticks, 4);
}

// Reads a stopped timer, then tries to start it.
void ReadAndEnable(String& Failure, bool& EnabledAfter, bool& ReadCleanly) {
    THandlerTable Handlers;
    // Nothing is started while the description is read, though the timer is still enabled
    // when its interval is set.
    TComponent Root(nullptr);
    TDescriptionReader(&Root, Handlers, "t.form")
        .Read("object Root: TComponent\n  object T: TTimer\n    Interval = 50\n    Enabled = false\n  end\nend\n");
    ReadCleanly = true;
    auto* Timer = static_cast<TTimer*>(Root.FindComponent("T"));
    try {
        Timer->SetEnabled(true);
    } catch (const EOutOfResources& E) {
        Failure = E.Message();
    }
    EnabledAfter = Timer->Enabled();
}

// Reads an enabled timer, which starts once loaded.
void LoadEnabled(String& Failure, bool& EnabledAfter) {
    THandlerTable Handlers;
    TComponent Root(nullptr);
    try {
        TDescriptionReader(&Root, Handlers, "t.form")
            .Read("object Root: TComponent\n  object T: TTimer\n    Interval = 50\n  end\nend\n");
    } catch (const EOutOfResources& E) {
        Failure = E.Message();
    }
    if (auto* Timer = static_cast<TTimer*>(Root.FindComponent("T"))) EnabledAfter = Timer->Enabled();
}

// A timer made in code starts at once, being enabled by default.
void CreateEnabled(String& Failure) {
    try {
        TTimer Timer(nullptr);
    } catch (const EOutOfResources& E) {
        Failure = E.Message();
    }
}

// A thread that has no event dispatcher cannot have a system timer: QObject::startTimer
// gives 0 there. Everything of the timer is made and used on that thread.
TEST(Timer, NoTimerToBeHad) {
    String EnableFailure, LoadFailure, CreateFailure;
    bool EnabledAfterFailure = true, LoadedEnabled = true;
    bool ReadStoppedTimerCleanly = false;
    String Unexpected;
    std::thread Worker([&] {
        try {
            ReadAndEnable(EnableFailure, EnabledAfterFailure, ReadStoppedTimerCleanly);
            LoadEnabled(LoadFailure, LoadedEnabled);
            CreateEnabled(CreateFailure);
        } catch (const std::exception& E) {
            Unexpected = E.what();
        }
    });
    Worker.join();
    EXPECT_EQ(Unexpected, "");
    EXPECT_TRUE(ReadStoppedTimerCleanly);
    EXPECT_EQ(EnableFailure, "Not enough timers available");
    EXPECT_FALSE(EnabledAfterFailure);
    EXPECT_EQ(LoadFailure, "Not enough timers available");
    EXPECT_FALSE(LoadedEnabled);
    EXPECT_EQ(CreateFailure, "Not enough timers available");
}

}  // namespace

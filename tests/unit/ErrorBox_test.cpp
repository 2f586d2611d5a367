// The dispatch point and the error box: every failure is caught, shown after its handler has
// returned, one box at a time, with at most one more waiting behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include "ErrorBoxes.h"
#include "ExtCtrls.h"
#include "Forms.h"

using namespace platform;

namespace {

class ErrorBox : public ::testing::Test {
protected:
    void SetUp() override { Application->SetTitle("Скриншот"); }
    void TearDown() override {
        TBoxAnswerer Answerer;
        Answerer.Drain();
    }
    static void Fail(const String& Message) {
        Application->Dispatch([&] { throw Exception(Message); });
    }
    static std::vector<QString> Texts(const TBoxAnswerer& Answerer) {
        std::vector<QString> Result;
        for (const TShownBox& Box : Answerer.Boxes) Result.push_back(Box.Text);
        return Result;
    }
};

TEST_F(ErrorBox, DispatchCatchesEveryKindOfFailure) {
    const std::pair<std::function<void()>, String> Cases[] = {
        {[] { throw EConvertError("'5 ' is not a valid integer value"); }, "'5 ' is not a valid integer value"},
        {[] { throw EFCreateError("Cannot create file 1\\x.jpg"); }, "Cannot create file 1\\x.jpg"},
        {[] { throw std::runtime_error("plain"); }, "plain"},
        {[] { throw 42; }, "Unknown exception"},
    };
    for (const auto& [Handler, Message] : Cases) {
        EXPECT_NO_THROW(Application->Dispatch(Handler));
        ASSERT_FALSE(Application->PendingErrors().empty());
        EXPECT_EQ(Application->PendingErrors().back(), Message);
    }
    const std::deque<String> Before = Application->PendingErrors();
    int Runs = 0;
    Application->Dispatch([&] { ++Runs; });
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(Application->PendingErrors(), Before) << "a handler that succeeds reports nothing";
    // A shot skipped while the desktop asks ends its handler as a failure does, without a box.
    bool After = false;
    EXPECT_NO_THROW(Application->Dispatch([&] {
        Abort();
        After = true;
    }));
    EXPECT_FALSE(After);
    EXPECT_EQ(Application->PendingErrors(), Before) << "an abort reports nothing";
}

// The box opens from the event loop, never inside the failing handler.
TEST_F(ErrorBox, ShowsTheMessageWithTheTitleAnErrorIconAndOneButton) {
    bool OpenInsideHandler = true;
    Application->Dispatch([&] {
        try {
            throw NoCanvasDrawing();
        } catch (...) {
            OpenInsideHandler = QApplication::activeModalWidget() != nullptr;
            throw;
        }
    });
    EXPECT_FALSE(OpenInsideHandler);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "not yet: the handler has only just returned";

    TBoxAnswerer Answerer;
    Answerer.Drain();
    ASSERT_EQ(Answerer.Boxes.size(), 1u);
    const TShownBox& Box = Answerer.Boxes[0];
    EXPECT_EQ(Box.Text, "Canvas does not allow drawing.");
    EXPECT_EQ(Box.Title, QString::fromUtf8("Скриншот"));
    EXPECT_EQ(Box.Icon, QMessageBox::Critical);
    EXPECT_EQ(Box.Buttons, QStringList{"OK"});
    EXPECT_TRUE(Box.Modal);
    EXPECT_TRUE(Application->PendingErrors().empty());
}

TEST_F(ErrorBox, TextGetsItsFinalFullStopOnlyWhenItNeedsOne) {
    TBoxAnswerer Answerer;
    for (const String Message : {"Stream write error", "Done.", "'' is not a valid integer value"}) {
        Fail(Message);
        Answerer.Drain();
    }
    EXPECT_EQ(Texts(Answerer), (std::vector<QString>{"Stream write error.", "Done.", "'' is not a valid integer value."}));
}

// Failures while a box is open wait behind it as one box, the newest; one like the waiting box
// merges with it, but one like the box on screen still gets its own box.
TEST_F(ErrorBox, FailuresWhileABoxIsOpenWaitAsOneBoxTheNewest) {
    struct Case {
        const char* Name;
        std::vector<String> WhileOpen;
        std::vector<QString> Boxes;
    };
    const Case Cases[] = {
        {"two like the open one", {"tick failed", "tick failed"}, {"tick failed.", "tick failed."}},
        {"one other", {"A"}, {"tick failed.", "A."}},
        {"two different", {"A", "B"}, {"tick failed.", "B."}},
        {"repeats of waiting ones", {"A", "B", "A", "B", "A"}, {"tick failed.", "A."}},
        {"others, then one like the open one", {"A", "B", "tick failed"}, {"tick failed.", "tick failed."}},
    };
    for (const Case& C : Cases) {
        TBoxAnswerer Answerer([&](size_t Index) {
            if (Index == 0)
                for (const String& Message : C.WhileOpen) Fail(Message);
        });
        Fail("tick failed");
        Answerer.Drain();
        EXPECT_EQ(Texts(Answerer), C.Boxes) << C.Name;
    }
}

TEST_F(ErrorBox, FailuresBeforeTheBoxOpensMergeToo) {
    for (int i = 0; i < 5; ++i) Fail("Canvas does not allow drawing");
    Fail("Stream write error");
    EXPECT_EQ(Application->PendingErrors().size(), 2u);
    TBoxAnswerer Answerer;
    Answerer.Drain();
    EXPECT_EQ(Texts(Answerer), (std::vector<QString>{"Canvas does not allow drawing.", "Stream write error."}));
}

TEST_F(ErrorBox, FailuresBeforeTheBoxOpensKeepTheFirstAndTheNewest) {
    Fail("Cannot create file 1/x.bmp");
    Fail("Cannot create file 2/x.bmp");
    Fail("Cannot create file 3/x.bmp");
    TBoxAnswerer Answerer;
    Answerer.Drain();
    EXPECT_EQ(Texts(Answerer), (std::vector<QString>{"Cannot create file 1/x.bmp.", "Cannot create file 3/x.bmp."}));
}

// A timer failing at every tick keeps ticking while the box is open, and its failures do not
// pile up behind the box.
TEST_F(ErrorBox, TicksGoOnWhileTheBoxIsOpenWithoutPilingUp) {
    TTimer Timer(nullptr);
    int Ticks = 0;
    Timer.SetInterval(10);
    Timer.SetOnTimer([&](TObject*) {
        ++Ticks;
        throw Exception("Cannot create file 1.jpg");
    });
    int TicksWhileOpen = 0;
    size_t LongestQueue = 0;
    TBoxAnswerer Answerer([&](size_t Index) {
        if (Index != 0) {
            Timer.SetEnabled(false);
            return;
        }
        const int Before = Ticks;
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            LongestQueue = std::max(LongestQueue, Application->PendingErrors().size());
        }
        TicksWhileOpen = Ticks - Before;
    });
    Timer.SetEnabled(true);
    TBoxAnswerer::RunUntil([&] { return Answerer.Boxes.size() >= 2; });
    Answerer.Drain();
    Timer.SetEnabled(false);
    EXPECT_GE(TicksWhileOpen, 5);
    EXPECT_EQ(LongestQueue, 2u) << "the one on screen and one more like it";
    EXPECT_GE(Answerer.Boxes.size(), 2u);
}

// A series whose every tick fails with a message of its own (each names another file): while
// the first box is open the queue never holds more than it and the newest failure, and that
// newest one is the second and last box.
TEST_F(ErrorBox, ASeriesFailingWithNewMessagesLeavesTwoBoxes) {
    TTimer Timer(nullptr);
    int Ticks = 0;
    Timer.SetInterval(10);
    Timer.SetOnTimer([&](TObject*) { throw Exception("Cannot create file " + std::to_string(++Ticks) + "/x.bmp"); });
    size_t LongestQueue = 0;
    QString NewestWhenDismissed;
    TBoxAnswerer Answerer([&](size_t Index) {
        if (Index != 0) return;
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            LongestQueue = std::max(LongestQueue, Application->PendingErrors().size());
        }
        Timer.SetEnabled(false);
        NewestWhenDismissed = QString::fromStdString("Cannot create file " + std::to_string(Ticks) + "/x.bmp.");
    });
    Timer.SetEnabled(true);
    Answerer.Drain();
    TBoxAnswerer::RunUntil([] { return false; }, 100);
    EXPECT_GE(Ticks, 5);
    EXPECT_EQ(LongestQueue, 2u);
    EXPECT_EQ(Texts(Answerer), (std::vector<QString>{"Cannot create file 1/x.bmp.", NewestWhenDismissed}));
}

}  // namespace

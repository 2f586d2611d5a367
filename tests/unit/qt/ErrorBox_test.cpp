// The dispatch point and the error box: every failure is caught and shown after its handler has
// returned, in one box at a time; failures that come while it waits or is open go into it. The
// next box waits a while after a dismissal, and never opens over an open menu.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include "Dispatch.h"
#include "ErrorBoxes.h"
#include "ExtCtrls.h"
#include "Forms.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr QChar ZeroWidthSpace(0x200B);

class ErrorBox : public ::testing::Test {
protected:
    // The pause between boxes has a test of its own; elsewhere it would only slow them down.
    void SetUp() override {
        Application->SetTitle("Скриншот");
        Application->SetErrorBoxPause(0ms);
    }
    void TearDown() override {
        TBoxAnswerer Answerer;
        Answerer.Drain();
        Application->SetErrorBoxPause(5000ms);
    }
    static void Fail(const String& Message) {
        DispatchEvent([&] { throw Exception(Message); });
    }
    static void FailOnFile(const String& FileName) {
        DispatchEvent([&] { throw CannotCreateFile(FileName); });
    }
    static std::vector<QString> Texts(const TBoxAnswerer& Answerer) {
        std::vector<QString> Result;
        for (const TShownBox& Box : Answerer.Boxes) Result.push_back(Box.Text);
        return Result;
    }
    // Runs the event loop for that long, whatever happens.
    static void Spin(int Milliseconds) {
        TBoxAnswerer::RunUntil([] { return false; }, Milliseconds);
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
        EXPECT_NO_THROW(DispatchEvent(Handler));
        EXPECT_EQ(Application->PendingErrors(), std::deque<String>{Message});
        TBoxAnswerer Answerer;
        Answerer.Drain();
        EXPECT_EQ(Answerer.Boxes.size(), 1u) << Message;
    }
    int Runs = 0;
    DispatchEvent([&] { ++Runs; });
    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(Application->PendingErrors().empty()) << "a handler that succeeds reports nothing";
    // A shot skipped while the desktop asks ends its handler as a failure does, without a box.
    bool After = false;
    EXPECT_NO_THROW(DispatchEvent([&] {
        Abort();
        After = true;
    }));
    EXPECT_FALSE(After);
    EXPECT_TRUE(Application->PendingErrors().empty()) << "an abort reports nothing";
}

// The box opens from the event loop, never inside the failing handler.
TEST_F(ErrorBox, ShowsTheMessageWithTheTitleAnErrorIconAndOneButton) {
    bool OpenInsideHandler = true;
    DispatchEvent([&] {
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

// Failures that come while the box is open go into it: below the first message it counts them
// and names the last one's file (or gives its message, where it named none and differs).
TEST_F(ErrorBox, FailuresWhileTheBoxIsOpenGoIntoItsText) {
    struct Case {
        const char* Name;
        std::vector<std::function<void()>> WhileOpen;
        QString Text;
    };
    const Case Cases[] = {
        {"none", {}, "Cannot create file 1/x.bmp."},
        {"one on a file", {[] { FailOnFile("2/x.bmp"); }},
         "Cannot create file 1/x.bmp.\n\n1 more shot has failed since. The last file:\n2/x.bmp"},
        {"three on files",
         {[] { FailOnFile("2/x.bmp"); }, [] { FailOnFile("3/x.bmp"); }, [] { FailOnFile("4/x.bmp"); }},
         "Cannot create file 1/x.bmp.\n\n3 more shots have failed since. The last file:\n4/x.bmp"},
        {"the same file again", {[] { FailOnFile("1/x.bmp"); }},
         "Cannot create file 1/x.bmp.\n\n1 more shot has failed since. The last file:\n1/x.bmp"},
        {"a file, then one that names none", {[] { FailOnFile("2/x.bmp"); }, [] { Fail("'a' is not a valid integer value"); }},
         "Cannot create file 1/x.bmp.\n\n2 more shots have failed since. The last:\n'a' is not a valid integer value."},
    };
    for (const Case& C : Cases) {
        TBoxAnswerer Answerer([&](size_t Index) {
            if (Index == 0)
                for (const auto& Failure : C.WhileOpen) Failure();
        });
        FailOnFile("1/x.bmp");
        Answerer.Drain();
        Spin(100);
        ASSERT_EQ(Answerer.Boxes.size(), 1u) << C.Name << ": no box waits behind the open one";
        EXPECT_EQ(Answerer.Boxes[0].Text, "Cannot create file 1/x.bmp.") << C.Name;
        EXPECT_EQ(Answerer.Boxes[0].TextWhenDismissed, C.Text) << C.Name;
    }
}

TEST_F(ErrorBox, FailuresWithoutAFileCountToo) {
    struct Case {
        const char* Name;
        std::vector<String> Later;
        QString Text;
    };
    const Case Cases[] = {
        {"like the first", {"Canvas does not allow drawing"},
         "Canvas does not allow drawing.\n\n1 more shot has failed since."},
        {"others, the last like the first", {"Stream write error", "Canvas does not allow drawing"},
         "Canvas does not allow drawing.\n\n2 more shots have failed since."},
        {"another", {"Stream write error"},
         "Canvas does not allow drawing.\n\n1 more shot has failed since. The last:\nStream write error."},
    };
    for (const Case& C : Cases) {
        TBoxAnswerer Answerer([&](size_t Index) {
            if (Index == 0)
                for (const String& Message : C.Later) Fail(Message);
        });
        Fail("Canvas does not allow drawing");
        Answerer.Drain();
        Spin(100);
        ASSERT_EQ(Answerer.Boxes.size(), 1u) << C.Name;
        EXPECT_EQ(Answerer.Boxes[0].TextWhenDismissed, C.Text) << C.Name;
    }
}

// Failures that come before the box has opened are in it from the start.
TEST_F(ErrorBox, FailuresBeforeTheBoxOpensGoIntoItToo) {
    FailOnFile("1/x.bmp");
    FailOnFile("2/x.bmp");
    FailOnFile("3/x.bmp");
    EXPECT_EQ(Application->PendingErrors(), std::deque<String>{"Cannot create file 1/x.bmp"});
    TBoxAnswerer Answerer;
    Answerer.Drain();
    Spin(100);
    EXPECT_EQ(Texts(Answerer), (std::vector<QString>{
        "Cannot create file 1/x.bmp.\n\n2 more shots have failed since. The last file:\n3/x.bmp"}));
}

// A series failing at every tick keeps ticking while the box is open, and the one box on
// screen keeps count of it: nothing waits behind it.
TEST_F(ErrorBox, TicksGoOnWhileTheBoxIsOpenAndItKeepsCount) {
    TTimer Timer(nullptr);
    int Ticks = 0;
    Timer.SetInterval(10);
    // The failure escapes the tick as a shot's does: the timer's own dispatch reports it.
    Timer.SetOnTimer([&](TObject*) { throw CannotCreateFile(std::to_string(++Ticks) + "/x.bmp"); });
    int TicksWhileOpen = 0;
    size_t MostWaiting = 0;
    QString Expected;
    TBoxAnswerer Answerer([&](size_t Index) {
        if (Index != 0) return;
        const int Before = Ticks;
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            MostWaiting = std::max(MostWaiting, Application->PendingErrors().size());
        }
        Timer.SetEnabled(false);
        TicksWhileOpen = Ticks - Before;
        Expected = QString("Cannot create file 1/x.bmp.\n\n%1 more shots have failed since. The last file:\n%2/x.bmp")
                       .arg(Ticks - 1)
                       .arg(Ticks);
    });
    Timer.SetEnabled(true);
    Answerer.Drain();
    Spin(100);
    Timer.SetEnabled(false);
    EXPECT_GE(TicksWhileOpen, 5);
    EXPECT_EQ(MostWaiting, 1u);
    ASSERT_EQ(Answerer.Boxes.size(), 1u);
    EXPECT_EQ(Answerer.Boxes[0].TextWhenDismissed, Expected);
}

// After a dismissal the next box waits five seconds: time for a person to reach the menu.
TEST_F(ErrorBox, TheNextBoxWaitsFiveSecondsAfterADismissal) {
    Application->SetErrorBoxPause(5000ms);
    TBoxAnswerer Answerer;
    QElapsedTimer Clock;
    Clock.start();
    FailOnFile("1/x.bmp");
    Answerer.Drain();
    ASSERT_EQ(Answerer.Boxes.size(), 1u);
    EXPECT_LT(Clock.elapsed(), 1000) << "the first box opens at once";

    Clock.restart();
    FailOnFile("2/x.bmp");
    Spin(1000);
    FailOnFile("3/x.bmp");
    TBoxAnswerer::RunUntil([&] { return Answerer.Boxes.size() == 2; }, 8000);
    ASSERT_EQ(Answerer.Boxes.size(), 2u);
    EXPECT_GE(Clock.elapsed(), 4900);
    EXPECT_LT(Clock.elapsed(), 6500);
    EXPECT_EQ(Answerer.Boxes[1].Text,
              "Cannot create file 2/x.bmp.\n\n1 more shot has failed since. The last file:\n3/x.bmp");
}

// A box that opened under a person working the menu would close it under their keys.
TEST_F(ErrorBox, NoBoxOpensWhileAMenuIsInUse) {
    QWidget Window;
    QMenuBar Bar(&Window);
    QMenu* File = Bar.addMenu(QString::fromUtf8("Файл"));
    File->addAction(QString::fromUtf8("Стоп мультисьемка"));
    Window.resize(200, 100);
    Window.show();
    Window.activateWindow();
    TBoxAnswerer::RunUntil([&] { return QApplication::activeWindow() == &Window; });

    const std::pair<const char*, std::function<void()>> Uses[] = {
        {"a menu open", [&] { File->popup(Window.mapToGlobal(QPoint(0, 20))); }},
        {"the bar on the keyboard", [&] { Bar.setFocus(Qt::MenuBarFocusReason); }},
    };
    for (const auto& [Name, Use] : Uses) {
        Window.activateWindow();
        TBoxAnswerer::RunUntil([&] { return QApplication::activeWindow() == &Window; });
        Use();
        TBoxAnswerer::RunUntil([&] { return File->isVisible() || Bar.hasFocus(); });
        TBoxAnswerer Answerer;
        FailOnFile("1/x.bmp");
        Spin(500);
        EXPECT_TRUE(Answerer.Boxes.empty()) << Name;
        EXPECT_TRUE(File->isVisible() || Bar.hasFocus()) << Name << ": still in use";
        File->close();
        Window.setFocus();
        Answerer.Drain();
        EXPECT_EQ(Answerer.Boxes.size(), 1u) << Name << ": the box opens once the menu is left";
    }
}

// What a person selects by dragging the mouse from the label's top left to To.
QString DragAcross(QLabel& Label, QPoint To) {
    const auto Send = [&](QEvent::Type Type, QPointF At, Qt::MouseButtons Held) {
        QMouseEvent Mouse(Type, At, Label.mapToGlobal(At), Qt::LeftButton, Held, Qt::NoModifier);
        QCoreApplication::sendEvent(&Label, &Mouse);
    };
    const QPoint From = Label.contentsRect().topLeft();
    Send(QEvent::MouseButtonPress, From, Qt::LeftButton);
    Send(QEvent::MouseMove, (From + To) / 2, Qt::LeftButton);
    Send(QEvent::MouseMove, To, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, To, Qt::NoButton);
    return Label.selectedText();
}

// A word too long for the box wraps inside itself without characters put into the text: a
// screen reader reads the message as it is, and a copy carries it unchanged. The box keeps
// within half the screen and shows all of it.
TEST_F(ErrorBox, ALongWordWrapsWithoutCharactersInTheText) {
    const String Name = "1" + String(300, 'a');
    const QString Shown = QString::fromStdString("Cannot create file " + Name + ".");
    QString Copied, Accessible, DraggedAll, DraggedHalf;
    QSize BoxSize, LabelSize;
    int LineSpacing = 0;
    TBoxAnswerer Answerer([&](size_t) {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        auto* Label = Box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(Label, nullptr);
        BoxSize = Box->size();
        LabelSize = Label->size();
        LineSpacing = Label->fontMetrics().lineSpacing();
        Copied = Label->text();   // what a selection in it copies
        if (QAccessibleInterface* Text = QAccessible::queryAccessibleInterface(Label))
            Accessible = Text->text(QAccessible::Name);
        DraggedHalf = DragAcross(*Label, Label->contentsRect().center());
        DraggedAll = DragAcross(*Label, Label->contentsRect().bottomRight());
    });
    FailOnFile(Name);
    Answerer.Drain();
    ASSERT_EQ(Answerer.Boxes.size(), 1u);
    EXPECT_EQ(Answerer.Boxes[0].Text, Shown);
    EXPECT_EQ(Accessible, Shown);
    EXPECT_EQ(Copied, Shown);
    EXPECT_FALSE(Copied.contains(ZeroWidthSpace));
    // A mouse selects in the lines as they are drawn: to the middle of the label, about half
    // the text; over all of it, all of it, as it is.
    EXPECT_TRUE(Shown.startsWith(DraggedHalf)) << DraggedHalf.toStdString();
    EXPECT_GT(DraggedHalf.size(), Shown.size() / 4);
    EXPECT_LT(DraggedHalf.size(), Shown.size() * 3 / 4);
    EXPECT_EQ(DraggedAll, Shown);

    const int Half = std::min(QGuiApplication::primaryScreen()->availableGeometry().width() / 2, 500);
    EXPECT_LE(BoxSize.width(), Half);
    EXPECT_GE(BoxSize.width(), Half * 3 / 4) << "a long text uses the width it has";
    // Every line shows: the label is as tall as the text wrapped to its width.
    const int Width = QFontMetrics(QApplication::font()).horizontalAdvance(Shown);
    EXPECT_GE(LabelSize.height(), (Width / LabelSize.width()) * LineSpacing);
    EXPECT_LE(LabelSize.height() + 20, BoxSize.height());
}

// The open box fits itself to its text as it grows, a long file name that comes later included.
TEST_F(ErrorBox, TheOpenBoxFitsItsTextAsItGrows) {
    const String Long = String(200, 'b') + ".bmp";
    QSize Before, After;
    TBoxAnswerer Answerer([&](size_t Index) {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        if (Index != 0) return;
        Before = Box->size();
        FailOnFile(Long);
        Spin(100);
        After = Box->size();
    });
    FailOnFile("1/x.bmp");
    Answerer.Drain();
    ASSERT_EQ(Answerer.Boxes.size(), 1u);
    EXPECT_FALSE(Answerer.Boxes[0].TextWhenDismissed.contains(ZeroWidthSpace));
    EXPECT_TRUE(Answerer.Boxes[0].TextWhenDismissed.endsWith(QString::fromStdString("The last file:\n" + Long)));
    EXPECT_GT(After.height(), Before.height()) << "the longer text is shown whole";
    EXPECT_LE(After.width(), std::min(QGuiApplication::primaryScreen()->availableGeometry().width() / 2, 500));
}

}  // namespace

namespace {

// What was typed shows as typed: a name field holding a tag is no markup for the box.
TEST_F(ErrorBox, MarkupInAMessageIsShownAsText) {
    const QString Shown = "'<b>5</b>' is not a valid integer value.";
    QString Accessible;
    int LabelWidth = 0;
    TBoxAnswerer Answerer([&](size_t) {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        auto* Label = Box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(Label, nullptr);
        LabelWidth = Label->sizeHint().width();
        if (QAccessibleInterface* Text = QAccessible::queryAccessibleInterface(Label))
            Accessible = Text->text(QAccessible::Name);
    });
    Fail("'<b>5</b>' is not a valid integer value");
    Answerer.Drain();
    EXPECT_EQ(Accessible, Shown);
    EXPECT_GE(LabelWidth, QFontMetrics(QApplication::font()).horizontalAdvance(Shown));
}

}  // namespace

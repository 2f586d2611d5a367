// The application's event loop from start to end: it shows the main form, runs until that
// form closes (even while another is shown) and then destroys every form. Terminating is
// final, so this file holds a single run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include "DemoForm.h"
#include "Widgets.h"

using namespace platform;

namespace {

TEST(ApplicationRun, EndsWhenTheMainFormClosesAndThenDestroysTheForms) {
    int argc = 1;
    char Name[] = "Application_test";
    char* argv[] = {Name, nullptr};
    Application->Initialize(argc, argv);
    Application->SetTitle("Скриншот");
    // The title is neither Qt's application name (the windows' class) nor its display name
    // (appended to window titles); the desktop entry is named after the program's file.
    EXPECT_EQ(QCoreApplication::applicationName(), "Application_test");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Application_test");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "Application_test");

    TDemoForm* Main = nullptr;
    Application->CreateForm(Main);
    ASSERT_EQ(Application->MainForm(), Main);
    auto* Second = new TForm(Application);
    Second->SetCaption("Настройка");
    QPointer<QWidget> MainFrame = QtWindow(*Main).Frame.get();
    QPointer<QWidget> SecondFrame = QtWindow(*Second).Frame.get();

    bool MainShownCentred = false;
    bool SecondStillShownAtTheEnd = false;
    QTimer::singleShot(0, [&] {
        const QRect Screen = QGuiApplication::primaryScreen()->geometry();
        MainShownCentred = MainFrame->isVisible() &&
                           (MainFrame->geometry().center() - Screen.center()).manhattanLength() <= 2;
        Second->Show();
    });
    // The frame's close button on the main form, while the second one is up.
    QTimer::singleShot(20, [&] {
        SecondStillShownAtTheEnd = SecondFrame->isVisible();
        MainFrame->close();
    });
    // Should the loop not end, this ends the test instead of hanging it.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });

    Application->Run();

    EXPECT_TRUE(MainShownCentred);
    EXPECT_TRUE(SecondStillShownAtTheEnd);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_TRUE(MainFrame.isNull());
    EXPECT_TRUE(SecondFrame.isNull());
}

}  // namespace

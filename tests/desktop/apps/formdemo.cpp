// A small form program for the desktop tests: the TDemoForm description (a windowless tile,
// an edit, a button, a menu with a submenu and a command) run by the application object.
// Prints, one line each:
//   "layout BAR CLIENT_X CLIENT_Y" once shown: the menu bar's height and the client area's
//                                  place in the window;
//   "menu CAPTION X Y W H"         for each entry of the menu bar, in window coordinates;
//   "ready"                        after those;
//   "tile N"                       for each click on the tile (N counts them);
//   "edit TEXT"                    when the button is clicked;
//   "exit edit=TEXT"               after the event loop has ended.
// The menu command "Справка" fails ("no help here"); "Файл" > "Выход" closes the form.
#include <QMenuBar>
#include <QTimer>
#include <cstdio>

#include "DemoForm.h"
#include "ClientSurface.h"
#include "QtConversions.h"
#include "Widgets.h"

using namespace platform;

namespace {

void Say(const std::string& Line) {
    std::printf("%s\n", Line.c_str());
    std::fflush(stdout);
}

TDemoForm* DemoForm = nullptr;

void ReportLayout() {
    QMenuBar* Bar = QtWindow(*DemoForm).MenuBar;
    const QPoint Client = QtWindow(*DemoForm).Surface->pos();
    Say("layout " + std::to_string(Bar->height()) + " " + std::to_string(Client.x()) + " " +
                   std::to_string(Client.y()));
    for (QAction* Entry : Bar->actions()) {
        const QRect R = Bar->actionGeometry(Entry).translated(Bar->pos());
        Say("menu " + FromQString(Entry->text()) + " " + std::to_string(R.x()) + " " + std::to_string(R.y()) +
                       " " + std::to_string(R.width()) + " " + std::to_string(R.height()));
    }
    Say("ready");
}

}  // namespace

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    Application->SetTitle("Формы");
    Application->CreateForm(DemoForm);
    int TileClicks = 0;
    DemoForm->OnCall = [&](const std::string& Call) {
        if (Call == "tile") Say("tile " + std::to_string(++TileClicks));
        if (Call.rfind("report ", 0) == 0) Say("edit " + Call.substr(7));
    };
    TEdit* Edit = DemoForm->Edit1;
    String LastText;
    Edit->SetOnChange([&](TObject*) { LastText = Edit->Text(); });
    QTimer::singleShot(0, ReportLayout);
    Application->Run();
    Say("exit edit=" + LastText);
    return 0;
}

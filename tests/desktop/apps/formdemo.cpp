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
// The menu command "Справка" fails; "Файл" > "Выход" closes the form.
#include <QMenuBar>
#include <QTimer>
#include <cstdio>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "internal/ClientSurface.h"
#include "internal/Widgets.h"

namespace {

class TDemoForm : public TForm {
public:
    explicit TDemoForm(TComponent* AOwner) : TForm(AOwner) {}
    TEdit* Edit1 = nullptr;

    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo Info = TClassBuilder<TDemoForm>("TDemoForm", &TForm::StaticClassInfo()).Build();
        return Info;
    }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DefineHandlers(THandlerTable& Handlers) override {
        Handlers.Add("TileClick", this, &TDemoForm::TileClick);
        Handlers.Add("ReportClick", this, &TDemoForm::ReportClick);
        Handlers.Add("ExitClick", this, &TDemoForm::ExitClick);
        Handlers.Add("AboutClick", this, &TDemoForm::AboutClick);
    }
    void BindFields() override { BindField(this, "Edit1", Edit1); }

private:
    void TileClick(TObject*) { Say("tile " + std::to_string(++FTileClicks)); }
    void ReportClick(TObject*) { Say("edit " + Edit1->Text()); }
    void ExitClick(TObject*) { Close(); }
    void AboutClick(TObject*) { throw Exception("Справки нет"); }
    int FTileClicks = 0;

public:
    static void Say(const std::string& Line) {
        std::printf("%s\n", Line.c_str());
        std::fflush(stdout);
    }
};

TDemoForm* DemoForm = nullptr;

void ReportLayout() {
    QMenuBar* Bar = DemoForm->Window()->MenuBar;
    const QPoint Client = DemoForm->Window()->Surface->pos();
    TDemoForm::Say("layout " + std::to_string(Bar->height()) + " " + std::to_string(Client.x()) + " " +
                   std::to_string(Client.y()));
    for (QAction* Entry : Bar->actions()) {
        const QRect R = Bar->actionGeometry(Entry).translated(Bar->pos());
        TDemoForm::Say("menu " + FromQString(Entry->text()) + " " + std::to_string(R.x()) + " " + std::to_string(R.y()) +
                       " " + std::to_string(R.width()) + " " + std::to_string(R.height()));
    }
    TDemoForm::Say("ready");
}

}  // namespace

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    Application->SetTitle("Формы");
    Application->CreateForm(DemoForm);
    TEdit* Edit = DemoForm->Edit1;
    String LastText;
    Edit->SetOnChange([&](TObject*) { LastText = Edit->Text(); });
    QTimer::singleShot(0, ReportLayout);
    Application->Run();
    TDemoForm::Say("exit edit=" + LastText);
    return 0;
}

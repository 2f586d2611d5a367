#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace platform {

// The form of tests/fixtures/TDemoForm.form: a clickable windowless tile, an edit, a button
// and a menu with a submenu and a command on the bar. Its handlers note what they were called
// for in Calls, and tell OnCall too when it is set.
class TDemoForm : public TForm {
public:
    explicit TDemoForm(TComponent* AOwner) : TForm(AOwner) {}
    TImage* Pad = nullptr;
    TLabel* Tile = nullptr;
    TEdit* Edit1 = nullptr;
    TBitBtn* Report = nullptr;
    TMenuItem* About = nullptr;
    std::vector<std::string> Calls;
    std::function<void(const std::string&)> OnCall;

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
    void BindFields() override {
        BindField(this, "Pad", Pad);
        BindField(this, "Tile", Tile);
        BindField(this, "Edit1", Edit1);
        BindField(this, "Report", Report);
        BindField(this, "About", About);
    }

private:
    void Note(const std::string& Call) {
        Calls.push_back(Call);
        if (OnCall) OnCall(Call);
    }
    void TileClick(TObject* Sender) { Note(Sender == Tile ? "tile" : "tile from elsewhere"); }
    void ReportClick(TObject*) { Note("report " + Edit1->Text()); }
    void ExitClick(TObject*) {
        Note("exit");
        Close();
    }
    void AboutClick(TObject*) {
        Note("about");
        throw Exception("no help here");
    }
};

}  // namespace platform

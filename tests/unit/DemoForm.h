/*
 * Gives tests a form whose handlers leave a trace: each appends a line to Calls, so a test can
 * read back what ran and in what order. DefineHandlers and BindFields supply the names by which
 * methods and fields are tied to the form's description, so a name changed there must change in
 * the fixture too. The pointers stay null until they are bound, and ReportClick reads Edit1
 * without a check.
 */
#pragma once
#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"

// The form of tests/fixtures/TDemoForm.form: a clickable windowless tile, an edit, a button
// and a menu with a submenu and a command on the bar.
class TDemoForm : public TForm {
public:
    explicit TDemoForm(TComponent* AOwner) : TForm(AOwner) {}
    TImage* Pad = nullptr;
    TLabel* Tile = nullptr;
    TEdit* Edit1 = nullptr;
    TBitBtn* Report = nullptr;
    TMenuItem* About = nullptr;
    std::vector<std::string> Calls;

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
    // The text also records whether the sender was the bound Tile.
    void TileClick(TObject* Sender) { Calls.push_back(Sender == Tile ? "tile" : "tile from elsewhere"); }
    void ReportClick(TObject*) { Calls.push_back("report " + Edit1->Text()); }
    void ExitClick(TObject*) {
        Calls.push_back("exit");
        Close();
    }
    void AboutClick(TObject*) {
        Calls.push_back("about");
        // Thrown after the entry is made, so the call is recorded even though it fails.
        throw Exception("no help here");
    }
};

#pragma once
// The main window: the fields that name the files, the shot counter, the menu and the
// multi-shot timer. The shot itself is BitBtn1Click.
#include "Buttons.h"
#include "ButtonComps.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace platform {

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);

    // Controls made from the description; the form owns them.
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TAOLButton* AOLButton1 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* N1 = nullptr;
    TMenuItem* N2 = nullptr;
    TMenuItem* N3 = nullptr;
    TMenuItem* N4 = nullptr;
    TMenuItem* N5 = nullptr;
    TTimer* Timer1 = nullptr;

    // The shot: screen into Image1, counter up, file written.
    void BitBtn1Click(TObject* Sender);
    // The file the shot writes for the count Label3 shows: the name field's number plus the
    // count, then the format field's text.
    String ShotFileName() const;
    // Start and stop the multi-shot.
    void N2Click(TObject* Sender);
    void N3Click(TObject* Sender);
    // Exit.
    void N4Click(TObject* Sender);
    // Shows the settings window without blocking this one.
    void N5Click(TObject* Sender);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DefineHandlers(THandlerTable& Handlers) override;
    void BindFields() override;
};

extern TForm1* Form1;

}  // namespace platform

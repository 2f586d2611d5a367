#pragma once
// The settings window: the interval field with its spinner, which sets the series' period.
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace platform {

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* AOwner);

    // Controls made from the description; the form owns them.
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;
    TUpDown* UpDown1 = nullptr;

    // Typed or spun: the main window's series takes the field's period at once.
    void Edit1Change(TObject* Sender);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DefineHandlers(THandlerTable& Handlers) override;
    void BindFields() override;

private:
    // The period the field asks for, in milliseconds.
    int SeriesInterval() const;
};

extern TForm2* Form2;

}  // namespace platform

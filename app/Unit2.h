#pragma once
// The settings window: an interval field with its spinner. Nothing reads the interval; the
// series keeps its fixed period.
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* AOwner);

    // Controls made from the description; the form owns them.
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;
    TUpDown* UpDown1 = nullptr;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void BindFields() override;
};

extern TForm2* Form2;

#include "Unit2.h"

TForm2* Form2 = nullptr;

namespace {
const TClassRegistrar Form2Registrar(TForm2::StaticClassInfo());
}  // namespace

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {}

const TClassInfo& TForm2::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TForm2>("TForm2", &TForm::StaticClassInfo(), true).Build();
    return Info;
}

void TForm2::BindFields() {
    BindField(this, "Image1", Image1);
    BindField(this, "Label1", Label1);
    BindField(this, "Edit1", Edit1);
    BindField(this, "UpDown1", UpDown1);
}

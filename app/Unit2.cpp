#include "Unit2.h"

#include "Unit1.h"

namespace platform {

TForm2* Form2 = nullptr;

namespace {

const TClassRegistrar Form2Registrar(TForm2::StaticClassInfo());

// The period the main window's description gives Timer1, kept for 0 and for text that is no
// period at all.
constexpr int StandardInterval = 2000;
constexpr int32_t MaxSeconds = 100;

}  // namespace

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {}

const TClassInfo& TForm2::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TForm2>("TForm2", &TForm::StaticClassInfo(), true).Build();
    return Info;
}

void TForm2::DefineHandlers(THandlerTable& Handlers) {
    Handlers.Add("Edit1Change", this, &TForm2::Edit1Change);
}

void TForm2::BindFields() {
    BindField(this, "Image1", Image1);
    BindField(this, "Label1", Label1);
    BindField(this, "Edit1", Edit1);
    BindField(this, "UpDown1", UpDown1);
}

// A new period restarts a running series from now; the same period leaves it running on.
void TForm2::Edit1Change(TObject* Sender) {
    (void)Sender;
    Form1->Timer1->SetInterval(SeriesInterval());
}

// Whole seconds from 1 to 100. Other text is no failure: it keeps the standard period.
int TForm2::SeriesInterval() const {
    int32_t Seconds = 0;
    if (!TryStrToInt(Edit1->Text(), Seconds) || Seconds < 1 || Seconds > MaxSeconds) return StandardInterval;
    return Seconds * 1000;
}

}  // namespace platform

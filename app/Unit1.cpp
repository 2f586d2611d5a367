#include "Unit1.h"

#include "Unit2.h"
#include "WinApi.h"

namespace platform {

TForm1* Form1 = nullptr;

namespace {

const TClassRegistrar Form1Registrar(TForm1::StaticClassInfo());

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {}

const TClassInfo& TForm1::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TForm1>("TForm1", &TForm::StaticClassInfo(), true).Build();
    return Info;
}

void TForm1::DefineHandlers(THandlerTable& Handlers) {
    Handlers.Add("BitBtn1Click", this, &TForm1::BitBtn1Click);
    Handlers.Add("N2Click", this, &TForm1::N2Click);
    Handlers.Add("N3Click", this, &TForm1::N3Click);
    Handlers.Add("N4Click", this, &TForm1::N4Click);
    Handlers.Add("N5Click", this, &TForm1::N5Click);
}

void TForm1::BindFields() {
    BindField(this, "Image1", Image1);
    BindField(this, "Image2", Image2);
    BindField(this, "Label1", Label1);
    BindField(this, "Label2", Label2);
    BindField(this, "Label3", Label3);
    BindField(this, "Label4", Label4);
    BindField(this, "AOLButton1", AOLButton1);
    BindField(this, "Edit1", Edit1);
    BindField(this, "Edit2", Edit2);
    BindField(this, "BitBtn1", BitBtn1);
    BindField(this, "MainMenu1", MainMenu1);
    BindField(this, "N1", N1);
    BindField(this, "N2", N2);
    BindField(this, "N3", N3);
    BindField(this, "N4", N4);
    BindField(this, "N5", N5);
    BindField(this, "Timer1", Timer1);
}

// No failure is caught here: the dispatch point reports it and the series goes on.
void TForm1::BitBtn1Click(TObject* Sender) {
    (void)Sender;
    // The disk is two pictures behind: this shot is dropped, neither taken nor counted.
    if (Image1->Picture()->SavesBacklogged()) return;
    {
        // The whole-screen context in a temporary canvas, both let go when the scope ends, also
        // by a failure.
        TScreenCanvas ScreenCanvas;
        const TRect Source = Rect(0, 0, Screen->Width(), Screen->Height());
        const TRect Dest = Rect(0, 0, Image1->Width(), Image1->Height());
        Image1->Canvas()->CopyRect(Dest, ScreenCanvas, Source);
    }
    Label3->SetCaption(IntToStr(AddWrapping(StrToInt(Label3->Caption()), StrToInt("1"))));
    Image1->Picture()->SaveToFile(ShotFileName());
}

String TForm1::ShotFileName() const {
    const int32_t Number = AddWrapping(StrToInt(Edit1->Text()), StrToInt(Label3->Caption()));
    return IntToStr(Number) + Edit2->Text();
}

void TForm1::N2Click(TObject* Sender) {
    (void)Sender;
    Screen->SeriesStarting();
    Timer1->SetEnabled(true);
}

void TForm1::N3Click(TObject* Sender) {
    (void)Sender;
    Timer1->SetEnabled(false);
}

void TForm1::N4Click(TObject* Sender) {
    (void)Sender;
    Close();
}

void TForm1::N5Click(TObject* Sender) {
    (void)Sender;
    Form2->Show();
}

}  // namespace platform

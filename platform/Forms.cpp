#include "Forms.h"
#include "Menus.h"
#include "internal/Widgets.h"

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), FWindow(std::make_unique<TFormWindow>()) {}
TForm::~TForm() = default;
void TForm::LoadFromDescription() { throw Exception("not implemented yet"); }
void TForm::SetCaption(const String& Value) { TWinControl::SetCaption(Value); }
void TForm::SetColor(TColor Value) { TWinControl::SetColor(Value); }
void TForm::FontChanged() {}
void TForm::SetIconResource(const String&) { throw Exception("not implemented yet"); }
void TForm::SetMenu(TMainMenu* Value) { FMenu = Value; }
void TForm::SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
void TForm::SetAutoSize(bool Value) { FAutoSize = Value; }
int TForm::ClientWidth() const { return Width(); }
int TForm::ClientHeight() const { return Height(); }
void TForm::SetClientWidth(int Value) { SetWidth(Value); }
void TForm::SetClientHeight(int Value) { SetHeight(Value); }
void TForm::Show() { throw Exception("not implemented yet"); }
void TForm::Hide() { throw Exception("not implemented yet"); }
void TForm::Close() { throw Exception("not implemented yet"); }
void TForm::SetVisible(bool Value) { TWinControl::SetVisible(Value); }
void TForm::RealignClient() {}
const TClassInfo& TForm::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TForm>("TForm", &TWinControl::StaticClassInfo()).Build();
    return Info;
}

TApplication::TApplication() : TComponent(nullptr) {}
TApplication::~TApplication() = default;
void TApplication::Initialize(int&, char**) { throw Exception("not implemented yet"); }
void TApplication::SetTitle(const String& Value) { FTitle = Value; }
void TApplication::Run() { throw Exception("not implemented yet"); }
void TApplication::Terminate() { FTerminated = true; }
void TApplication::ProcessMessages() {}
void TApplication::Dispatch(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const std::exception& E) {
        ShowException(E.what());
    }
}
void TApplication::ShowException(const String& Message) { FPendingErrors.push_back(Message); }
void TApplication::AddForm(TForm* Form) {
    if (!FMainForm) FMainForm = Form;
}
void TApplication::ShowNextError() {}

static TApplication TheApplication;
TApplication* Application = &TheApplication;

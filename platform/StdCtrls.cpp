/*
 * Label and edit controls, each with class info linked to its base class's; the edit passes a
 * change on to its handler.
 */
#include "StdCtrls.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}
void TLabel::SetCaption(const String& Value) { TGraphicControl::SetCaption(Value); }
void TLabel::FontChanged() {}
void TLabel::SetTransparent(bool Value) { FTransparent = Value; }
void TLabel::SetAutoSize(bool Value) { FAutoSize = Value; }
void TLabel::Paint() {}
void TLabel::AdjustSize() {}
const TClassInfo& TLabel::StaticClassInfo() {
    // Built on the first call, which fetches the base's info first, so initialisation order across
    // files cannot matter.
    static const TClassInfo Info = TClassBuilder<TLabel>("TLabel", &TGraphicControl::StaticClassInfo()).Build();
    return Info;
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {}
String TEdit::Text() const { throw Exception("not implemented yet"); }
void TEdit::SetText(const String&) { throw Exception("not implemented yet"); }
// With no handler set this does nothing; otherwise the handler receives the edit as sender.
void TEdit::Change() { if (FOnChange) FOnChange(this); }
const TClassInfo& TEdit::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TEdit>("TEdit", &TWinControl::StaticClassInfo()).Build();
    return Info;
}

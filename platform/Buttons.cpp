/*
 * A button control that leaves its caption and clicks to TWinControl and adds no properties to its
 * description.
 */
#include "Buttons.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TWinControl(AOwner) {}
void TBitBtn::SetCaption(const String& Value) { TWinControl::SetCaption(Value); }
void TBitBtn::Clicked() { Click(); }
const TClassInfo& TBitBtn::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TBitBtn>("TBitBtn", &TWinControl::StaticClassInfo()).Build();
    return Info;
}

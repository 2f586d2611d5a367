#include "ComCtrls.h"

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {}
TUpDown::~TUpDown() = default;
void TUpDown::SetAssociate(TEdit* Value) { FAssociate = Value; }
void TUpDown::SetMin(int Value) { FMin = Value; }
void TUpDown::SetMax(int Value) { FMax = Value; }
int TUpDown::Position() const { return FPosition; }
void TUpDown::SetPosition(int Value) { FPosition = Value; }
void TUpDown::SetArrowKeys(bool Value) { FArrowKeys = Value; }
void TUpDown::Step(int) { throw Exception("not implemented yet"); }
void TUpDown::Attach() {}
const TClassInfo& TUpDown::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TUpDown>("TUpDown", &TWinControl::StaticClassInfo()).Build();
    return Info;
}

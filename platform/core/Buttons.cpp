/*
 * Wraps a native push button: the constructor installs it before setting the default size so the
 * size reaches it too, and a native press goes through DispatchEvent to Click, while captions are
 * stored and then forwarded.
 */
#include "Buttons.h"

#include "Dispatch.h"
#include "LayerAccess.h"
#include "NativeControls.h"

namespace platform {

TBitBtn::TBitBtn(TComponent* AOwner) : TWinControl(AOwner) {
    TLayerAccess::SetNative(*this, NewNativeButton(*this, [this] { DispatchEvent([this] { Click(); }); }));
    SetBounds(0, 0, 75, 25);
}

void TBitBtn::SetCaption(const String& Value) {
    TWinControl::SetCaption(Value);
    static_cast<TNativeButton*>(TLayerAccess::Native(*this))->SetCaption(Value);
}

const TClassInfo& TBitBtn::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TBitBtn>("TBitBtn", &TWinControl::StaticClassInfo()).Build();
    return Info;
}

static TClassRegistrar RegisterBitBtn(TBitBtn::StaticClassInfo());

}  // namespace platform

#pragma once
// The standard push button with a caption.
#include "Controls.h"

namespace platform {

class TBitBtn : public TWinControl {
public:
    explicit TBitBtn(TComponent* AOwner);
    void SetCaption(const String& Value) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace platform

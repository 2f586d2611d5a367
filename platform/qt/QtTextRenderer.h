#pragma once
// Layer-internal: text drawn with Qt, straight into the layer's pixel stores.
#include "TextRenderer.h"

namespace platform {

// Liberation Sans for "MS Sans Serif" and "Arial" (FontFor), no antialiasing: text pixels are
// exactly the colour or untouched.
class TQtTextRenderer : public TTextRenderer {
public:
    int TextWidth(const TFont& Font, const String& Text) override;
    int FontHeight(const TFont& Font) override;
    void DrawText(TPixelStore& Into, int X, int Y, const TFont& Font, TColor Rgb, const String& Text,
                  const TRect& Clip) override;
};

}  // namespace platform

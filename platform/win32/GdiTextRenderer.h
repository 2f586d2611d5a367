#pragma once
// The back end's text on Windows: GDI's letters written into the layer's pixel stores.
#include "GdiText.h"
#include "TextRenderer.h"

namespace platform {

class TGdiTextRenderer : public TTextRenderer {
public:
    int TextWidth(const TFont& Font, const String& Text) override;
    int FontHeight(const TFont& Font) override;
    void DrawText(TPixelStore& Into, int X, int Y, const TFont& Font, TColor Rgb, const String& Text,
                  const TRect& Clip) override;
    // The GDI font for a layer font, for the native controls.
    HFONT FontOf(const TFont& Font);

private:
    TGdiText FText;
};

// The layer's font as GDI is asked for it: the em height in pixels, its character set.
TGdiFontRequest FontSpecOf(const TFont& Font);
TGdiTextRenderer& GdiTextRenderer();

}  // namespace platform

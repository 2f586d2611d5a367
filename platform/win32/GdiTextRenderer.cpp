/*
 * Turns the layer's text calls into GDI ones: a TFont becomes a TGdiFontRequest, TGdiText measures
 * and renders it, and DrawText writes one pixel value into the store wherever a letter has a
 * pixel. The single renderer, made on first use, stands behind both TextRenderer and
 * GdiTextRenderer, so its callers share one set of fonts and one scratch bitmap.
 */
#include "GdiTextRenderer.h"

#include <algorithm>
#include "PixelConvert.h"

namespace platform {

TGdiFontRequest FontSpecOf(const TFont& Font) {
    TGdiFontRequest Wanted;
    Wanted.Name = Font.Name();
    Wanted.Height = Font.Height();
    Wanted.Charset = static_cast<int>(Font.Charset());
    Wanted.Bold = Font.Bold();
    return Wanted;
}

int TGdiTextRenderer::TextWidth(const TFont& Font, const String& Text) { return FText.Measure(FontSpecOf(Font), Text).cx; }

// Measure gives the font's line height for an empty text.
int TGdiTextRenderer::FontHeight(const TFont& Font) { return FText.Measure(FontSpecOf(Font), String()).cy; }

HFONT TGdiTextRenderer::FontOf(const TFont& Font) { return FText.Font(FontSpecOf(Font)); }

void TGdiTextRenderer::DrawText(TPixelStore& Into, int X, int Y, const TFont& Font, TColor Rgb, const String& Text,
                                const TRect& Clip) {
    if (Into.Format() == pf8bit || Into.Empty()) return;
    const TGdiFontRequest Wanted = FontSpecOf(Font);
    const SIZE Size = FText.Measure(Wanted, Text);
    // The letters' cell, with room for what leans past the advance; within Clip and the store.
    RECT Area{std::max({Clip.Left, X, 0}), std::max({Clip.Top, Y, 0}),
              std::min({Clip.Right, static_cast<int>(X + Size.cx + Size.cy), Into.Width()}),
              std::min({Clip.Bottom, static_cast<int>(Y + Size.cy), Into.Height()})};
    if (Area.right <= Area.left || Area.bottom <= Area.top) return;
    // Converted to the store's format once, since every letter pixel takes the same value.
    const uint32_t Value = PixelValueOf(Rgb, Into.Format(), Into.Palette());
    FText.ForEachLetterPixel(Area, X, Y, Wanted, Text, [&](int PixelX, int PixelY) { SetPixelValueAt(Into, PixelX, PixelY, Value); });
}

TGdiTextRenderer& GdiTextRenderer() {
    static TGdiTextRenderer Renderer;
    return Renderer;
}

TTextRenderer& TextRenderer() { return GdiTextRenderer(); }

}  // namespace platform

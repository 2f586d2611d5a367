#pragma once
// The back end: text, the only drawing the toolkit does. Reached through TextRenderer(),
// which the back end linked into the program defines.
#include "Graphics.h"
#include "PixelStore.h"

namespace platform {

class TTextRenderer {
public:
    virtual ~TTextRenderer() = default;
    // The advance of Text in Font, in pixels.
    virtual int TextWidth(const TFont& Font, const String& Text) = 0;
    // The height of one line of Font, in pixels, whatever the letters.
    virtual int FontHeight(const TFont& Font) = 0;
    // Text with its cell's top-left at X, Y of Into (not pf8bit), in the plain colour Rgb,
    // nothing drawn outside Clip (which lies within Into). Only the letters' pixels are written:
    // a cell background is the caller's to fill beforehand.
    virtual void DrawText(TPixelStore& Into, int X, int Y, const TFont& Font, TColor Rgb, const String& Text,
                          const TRect& Clip) = 0;
};

TTextRenderer& TextRenderer();

}  // namespace platform

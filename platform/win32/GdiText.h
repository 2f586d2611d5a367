#pragma once
// Text through GDI: fonts by the form's name, height and character set, drawn into 32-bit
// pixels the portable core owns and measured as they are drawn.
#include <windows.h>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace platform {

struct TGdiFontRequest {
    std::string Name;
    // The character height in pixels (an em of that many), as a negative lfHeight asks.
    int Height = 11;
    int Charset = DEFAULT_CHARSET;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

    auto Key() const { return std::tie(Name, Height, Charset, Bold, Italic, Underline, StrikeOut); }
    bool operator<(const TGdiFontRequest& Other) const { return Key() < Other.Key(); }
};

// 32-bit pixels, rows top-down, blue, green, red, unused.
struct TGdiPixels {
    uint8_t* Bits = nullptr;
    int Stride = 0, Width = 0, Height = 0;
};

class TGdiText {
public:
    TGdiText();
    ~TGdiText();
    TGdiText(const TGdiText&) = delete;
    TGdiText& operator=(const TGdiText&) = delete;

    // The font for Wanted, made once and kept. A name the system does not have (in that
    // character set) gives the desktop's message font at the same size instead: text in a
    // missing font never shows as boxes.
    HFONT Font(const TGdiFontRequest& Wanted);
    // The face GDI chose for Wanted.
    std::string FaceOf(const TGdiFontRequest& Wanted);
    SIZE Measure(const TGdiFontRequest& Wanted, const std::string& Text);
    // Text with its top-left at X, Y, in Colour (0x00BBGGRR), over what Target shows there;
    // nothing outside Clip (Target coordinates) changes.
    void Draw(TGdiPixels Target, const RECT& Clip, int X, int Y, const TGdiFontRequest& Wanted, const std::string& Text,
              COLORREF Colour);

    // The pixels of Text's letters with its top-left at X, Y, within Area: Letter(x, y) for each,
    // in Area's coordinates' space (those of X and Y). Nothing else of a store is touched.
    template <class F>
    void ForEachLetterPixel(const RECT& Area, int X, int Y, const TGdiFontRequest& Wanted, const std::string& Text, F Letter) {
        const int Width = Area.right - Area.left, Height = Area.bottom - Area.top;
        if (!RenderLetters(Width, Height, X - Area.left, Y - Area.top, Wanted, Text)) return;
        for (int Row = 0; Row < Height; ++Row) {
            const uint8_t* Line = FBits + static_cast<ptrdiff_t>(Row) * FWidth * 4;
            for (int Column = 0; Column < Width; ++Column)
                if (Line[Column * 4 + 1]) Letter(Area.left + Column, Area.top + Row);
        }
    }

private:
    // White letters on black in the scratch's top-left Width x Height, the text at X, Y there.
    bool RenderLetters(int Width, int Height, int X, int Y, const TGdiFontRequest& Wanted, const std::string& Text);
    // A scratch DIB section of at least that size, selected into FDC.
    bool Scratch(int Width, int Height);

    std::map<TGdiFontRequest, HFONT> FFonts;
    HDC FDC;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
    uint8_t* FBits = nullptr;
    int FWidth = 0, FHeight = 0;
};

// Whether GDI has a face of that name in that character set (DEFAULT_CHARSET: in any).
bool FontInstalled(const std::wstring& Name, int Charset);

}  // namespace platform

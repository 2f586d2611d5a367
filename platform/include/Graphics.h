#pragma once
// Colours, rectangles, fonts, brushes, canvases, bitmaps and pictures.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>
#include "SysUtils.h"

namespace platform {

// 0x00BBGGRR, or a system colour (high bit set) resolved through a fixed table.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNavy = 0x800000;
constexpr TColor clActiveCaption = TColor(0x80000002u);
constexpr TColor clWindowText = TColor(0x80000008u);
constexpr TColor clBtnFace = TColor(0x8000000Fu);
constexpr TColor clGradientActiveCaption = TColor(0x8000001Bu);
constexpr TColor clWindow = TColor(0x80000005u);
constexpr TColor clHighlight = TColor(0x8000000Du);
constexpr TColor clHighlightText = TColor(0x8000000Eu);
constexpr TColor clBtnShadow = TColor(0x80000010u);
constexpr TColor clGrayText = TColor(0x80000011u);
constexpr TColor clBtnHighlight = TColor(0x80000014u);
constexpr TColor cl3DDkShadow = TColor(0x80000015u);
constexpr TColor cl3DLight = TColor(0x80000016u);
// A plain colour from its red, green and blue (0 to 255), and the three of a plain colour.
// The names in parentheses are not expanded where <windows.h> has made them macros; those give
// the same values.
constexpr TColor (RGB)(int R, int G, int B) { return TColor(R | (G << 8) | (B << 16)); }
constexpr int (GetRValue)(TColor Color) { return Color & 0xFF; }
constexpr int (GetGValue)(TColor Color) { return (Color >> 8) & 0xFF; }
constexpr int (GetBValue)(TColor Color) { return (Color >> 16) & 0xFF; }
// A plain 0x00BBGGRR value for any colour, system colours resolved.
TColor ColorToRGB(TColor Color);
// Colour by identifier ("clNavy", "clGradientActiveCaption"); false when unknown.
bool IdentToColor(const String& Ident, TColor& Color);

// Right and bottom are not included. A rectangle given with swapped corners (right < left or
// bottom < top) is normalised by every drawing operation: the corners are swapped back, so it
// covers the same pixels as the rectangle written the usual way round.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    TRect Normalized() const;
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return {Left, Top, Right, Bottom}; }

// <windows.h> defines both names as macros of the same values: they are set aside for the
// enumeration and the font so that every unit sees the same two, and are in force again after.
#pragma push_macro("DEFAULT_CHARSET")
#pragma push_macro("RUSSIAN_CHARSET")
#undef DEFAULT_CHARSET
#undef RUSSIAN_CHARSET
enum TFontCharset { DEFAULT_CHARSET = 1, RUSSIAN_CHARSET = 204 };

class TFont {
public:
    // "MS Sans Serif" and "Arial" are drawn with Liberation Sans (same metrics as Arial).
    const String& Name() const { return FName; }
    void SetName(const String& Value) { FName = Value; }
    // Em height in pixels.
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }
    // Points at 96 pixels per inch: Size 8 is Height 11.
    int Size() const;
    void SetSize(int Points);
    bool Bold() const { return FBold; }
    void SetBold(bool Value) { FBold = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value) { FCharset = Value; }
    void Assign(const TFont& Source) { *this = Source; }
    bool operator==(const TFont&) const = default;

private:
    String FName = "MS Sans Serif";
    int FHeight = 11;
    bool FBold = false;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
};
#pragma pop_macro("RUSSIAN_CHARSET")
#pragma pop_macro("DEFAULT_CHARSET")

// bsClear: fills draw nothing and text is drawn without its cell background.
enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value) { FStyle = Value; }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// A raw drawing context (the whole screen, from GetDC). Opaque to the program.
struct TDrawingContext;
using HDC = TDrawingContext*;

class TBitmap;
struct TCanvasTarget;

// <windows.h> makes TextOut a macro for TextOutA or TextOutW, which would rename the member below
// in the units that include it and not in the others. A Win32 back end names TextOutW in full.
#undef TextOut

class TCanvas {
public:
    TCanvas();
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush& Brush() { return FBrush; }
    TFont& Font() { return FFont; }

    // A canvas over a raw context (nullptr to let it go). Such a canvas is a CopyRect source.
    HDC Handle() const { return FHandle; }
    void SetHandle(HDC Value);

    void FillRect(const TRect& R);                 // with the brush colour
    void FrameRect(const TRect& R);                // 1-pixel frame in the brush colour
    // R's outline dotted: every other pixel inverted, whatever the brush; drawn twice it is gone.
    void DrawFocusRect(const TRect& R);
    // Text with its top-left at X, Y, its cell (TextWidth x TextHeight) filled with the brush.
    void TextOut(int X, int Y, const String& Text);
    int TextWidth(const String& Text);
    int TextHeight(const String& Text);
    // One nearest-neighbour stretch of Source's SourceRect into Dest of this canvas. A source
    // with nothing to draw from throws "Canvas does not allow drawing".
    void CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect);
    // 0x00BBGGRR of one pixel, for checks.
    TColor Pixel(int X, int Y);

private:
    friend struct TCanvasAccess;
    TBrush FBrush;
    TFont FFont;
    HDC FHandle = nullptr;
    std::unique_ptr<TCanvasTarget> FTarget;
};

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }
    // Draws at its own size with its top-left at X, Y.
    virtual void Draw(TCanvas& Canvas, int X, int Y) = 0;
};

enum TPixelFormat { pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// Pixel rows: pf8bit indexes a 256-entry palette; pf15bit is 5-5-5, pf16bit 5-6-5 (16-bit
// little-endian words); pf24bit is B, G, R bytes; pf32bit is B, G, R, unused bytes. Rows
// are top-down in memory and written bottom-up by SaveToFile.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    int Width() const override;
    int Height() const override;
    void SetSize(int AWidth, int AHeight);
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat Value);
    // pf8bit only: 256 entries of 0x00BBGGRR.
    void SetPalette(const std::vector<TColor>& Entries);
    const std::vector<TColor>& Palette() const;
    uint8_t* ScanLine(int Row);
    int BytesPerLine() const;
    TCanvas* Canvas();
    void Draw(TCanvas& Canvas, int X, int Y) override;
    // BMP, uncompressed, at the bitmap's depth. Written whole beside the target, then renamed
    // over it: a failure leaves an earlier file of that name untouched and nothing partial.
    void SaveToFile(const String& FileName);

private:
    friend struct TBitmapAccess;
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// A picture decoded from JPEG (baseline or progressive, three components).
class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    // Throws EInvalidGraphic on a corrupt or truncated stream.
    void LoadFromMemory(std::span<const unsigned char> Data);
    int Width() const override;
    int Height() const override;
    void Draw(TCanvas& Canvas, int X, int Y) override;
    // Decoded pixels, for checks: 0x00BBGGRR.
    TColor Pixel(int X, int Y) const;

private:
    std::unique_ptr<TBitmap> FBitmap;   // decoded, pf24bit
};

class TPicture {
public:
    TPicture();
    ~TPicture();
    TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> Value);
    // The picture as a bitmap; an empty picture gets a new empty bitmap.
    TBitmap* Bitmap();
    // A JPEG resource by name ("background.jpg"): decoded at once.
    void LoadFromResource(const String& Name);
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    // The bitmap as BMP, saved in order by a writer thread of the picture's own, so the caller
    // never waits for the disk; a failure goes to the error box with the file's name. Waits
    // only while SavesBacklogged.
    void SaveToFile(const String& FileName);
    // One save is being written and one more waits: a new one would wait for the disk.
    bool SavesBacklogged() const;
    // Returns once every save handed over has been written (or has failed).
    void WaitForSaves();

private:
    std::unique_ptr<TGraphic> FGraphic;
    struct Saves;
    std::unique_ptr<Saves> FSaves;   // made at the first save; writes what it holds when it goes
};

}  // namespace platform

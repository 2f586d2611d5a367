#include "GdiText.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include "Utf16.h"

namespace platform {

namespace {
// Called for each face GDI finds. One is answer enough, so 0 stops the enumeration.
int CALLBACK CountFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM Found) {
    *reinterpret_cast<bool*>(Found) = true;
    return 0;
}

// Only the face name is taken, from the system's settings or, if those cannot be read, from the
// stock GUI font; size and weight still come from the request.
std::wstring MessageFontName() {
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof Metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0)) return Metrics.lfMessageFont.lfFaceName;
    LOGFONTW Gui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof Gui, &Gui);
    return Gui.lfFaceName;
}

// The face to draw with where the one asked for is missing: for the layer's two sans faces, one
// of Arial's metrics (Liberation Sans, as the Linux build draws them), else the desktop's own.
// Wine's desktop face draws its bold Latin letters and digits as thin as its regular ones.
std::wstring FaceFor(const TGdiFontRequest& Wanted) {
    std::wstring Face = Widen(Wanted.Name);
    if (FontInstalled(Face, Wanted.Charset)) return Face;
    // A missing MS Sans Serif takes Arial, then Liberation Sans; any other missing name goes
    // straight to the message font.
    if (Wanted.Name == "Arial" || Wanted.Name == "MS Sans Serif")
        for (const wchar_t* StandIn : {L"Arial", L"Liberation Sans"})
            if (FontInstalled(StandIn, Wanted.Charset)) return StandIn;
    return MessageFontName();
}

LOGFONTW LogFontOf(const TGdiFontRequest& Wanted, const std::wstring& Face) {
    LOGFONTW Log{};
    // A positive lfHeight would mean the whole cell, internal leading included, and give smaller
    // letters.
    Log.lfHeight = -Wanted.Height;
    Log.lfWeight = Wanted.Bold ? FW_BOLD : FW_NORMAL;
    Log.lfItalic = Wanted.Italic;
    Log.lfUnderline = Wanted.Underline;
    Log.lfStrikeOut = Wanted.StrikeOut;
    Log.lfCharSet = static_cast<BYTE>(Wanted.Charset);
    Log.lfOutPrecision = OUT_DEFAULT_PRECIS;
    Log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    // Plain pixels, as the Linux build draws its text: no smoothing to differ by desktop.
    Log.lfQuality = NONANTIALIASED_QUALITY;
    Log.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // Log starts zeroed and the last character is never written, so the name stays terminated.
    wcsncpy(Log.lfFaceName, Face.c_str(), LF_FACESIZE - 1);
    return Log;
}
}  // namespace

bool FontInstalled(const std::wstring& Name, int Charset) {
    // An empty name would match every face, and one too long for lfFaceName would be cut and could
    // match another font.
    if (Name.empty() || Name.size() >= LF_FACESIZE) return false;
    LOGFONTW Query{};
    Query.lfCharSet = static_cast<BYTE>(Charset);
    wcsncpy(Query.lfFaceName, Name.c_str(), LF_FACESIZE - 1);
    bool Found = false;
    HDC DC = GetDC(nullptr);
    EnumFontFamiliesExW(DC, &Query, &CountFace, reinterpret_cast<LPARAM>(&Found), 0);
    ReleaseDC(nullptr, DC);
    return Found;
}

TGdiText::TGdiText() : FDC(CreateCompatibleDC(nullptr)) {
    // TRANSPARENT leaves the pixels between the letters alone, which Draw relies on to keep the
    // background.
    SetBkMode(FDC, TRANSPARENT);
    SetTextAlign(FDC, TA_TOP | TA_LEFT | TA_NOUPDATECP);
}

TGdiText::~TGdiText() {
    // A selected bitmap cannot be deleted, so the context's first one goes back in before FBitmap
    // is freed.
    if (FOldBitmap) SelectObject(FDC, FOldBitmap);
    if (FBitmap) DeleteObject(FBitmap);
    DeleteDC(FDC);
    for (auto& [Wanted, Font] : FFonts) DeleteObject(Font);
}

HFONT TGdiText::Font(const TGdiFontRequest& Wanted) {
    if (const auto It = FFonts.find(Wanted); It != FFonts.end()) return It->second;
    const LOGFONTW Log = LogFontOf(Wanted, FaceFor(Wanted));
    HFONT Made = CreateFontIndirectW(&Log);
    if (!Made) Made = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The stock font is kept under the request too, so a creation that failed is not tried again.
    FFonts.emplace(Wanted, Made);
    return Made;
}

std::string TGdiText::FaceOf(const TGdiFontRequest& Wanted) {
    // GDI settles on a real face only when the font is selected, so the name is read back from the
    // context, not from the request.
    HGDIOBJ Old = SelectObject(FDC, Font(Wanted));
    wchar_t Face[LF_FACESIZE] = {};
    GetTextFaceW(FDC, LF_FACESIZE, Face);
    SelectObject(FDC, Old);
    return Narrow(Face);
}

SIZE TGdiText::Measure(const TGdiFontRequest& Wanted, const std::string& Text) {
    const std::wstring Wide = Widen(Text);
    HGDIOBJ Old = SelectObject(FDC, Font(Wanted));
    SIZE Size{0, 0};
    GetTextExtentPoint32W(FDC, Wide.c_str(), static_cast<int>(Wide.size()), &Size);
    // An empty text has no extent, but its line height is still wanted: cx stays 0 and cy becomes
    // the font's height.
    if (Wide.empty()) {
        TEXTMETRICW Metrics{};
        GetTextMetricsW(FDC, &Metrics);
        Size.cy = Metrics.tmHeight;
    }
    SelectObject(FDC, Old);
    return Size;
}

// The scratch grows and never shrinks, each side on its own: holding 200 x 20 and asked for 50 x
// 40, it becomes 200 x 40. Its earlier pixels are lost then.
bool TGdiText::Scratch(int Width, int Height) {
    if (Width <= FWidth && Height <= FHeight && FBitmap) return true;
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    Info.bmiHeader.biWidth = std::max(Width, FWidth);
    Info.bmiHeader.biHeight = -std::max(Height, FHeight);
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    HBITMAP Bitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    // The earlier bitmap, its size and FBits are still untouched here, so a failure leaves the
    // scratch usable.
    if (!Bitmap) return false;
    HGDIOBJ Previous = SelectObject(FDC, Bitmap);
    // The old scratch left the context with the SelectObject above and can go. The first time,
    // Previous is the context's own bitmap, kept for the destructor.
    if (FBitmap) DeleteObject(FBitmap);
    else FOldBitmap = Previous;
    FBitmap = Bitmap;
    FBits = static_cast<uint8_t*>(Bits);
    FWidth = Info.bmiHeader.biWidth;
    FHeight = -Info.bmiHeader.biHeight;
    return true;
}

bool TGdiText::RenderLetters(int Width, int Height, int X, int Y, const TGdiFontRequest& Wanted, const std::string& Text) {
    if (Width <= 0 || Height <= 0 || !Scratch(Width, Height)) return false;
    // Cleared row by row, as rows lie FWidth pixels apart and only the wanted corner will be
    // scanned.
    for (int Row = 0; Row < Height; ++Row) std::memset(FBits + static_cast<ptrdiff_t>(Row) * FWidth * 4, 0, static_cast<size_t>(Width) * 4);
    const std::wstring Wide = Widen(Text);
    HGDIOBJ Old = SelectObject(FDC, Font(Wanted));
    // White on cleared pixels makes every colour byte of a letter nonzero; ForEachLetterPixel
    // tests the green one.
    SetTextColor(FDC, RGB(255, 255, 255));
    const RECT Inside{0, 0, Width, Height};
    ExtTextOutW(FDC, X, Y, ETO_CLIPPED, &Inside, Wide.c_str(), static_cast<UINT>(Wide.size()), nullptr);
    SelectObject(FDC, Old);
    // The caller reads FBits directly, so drawing that GDI has queued must be finished first.
    GdiFlush();
    return true;
}

// GDI draws into a DIB of its own; the core's pixels under the clipped area are copied in
// first and back after, so the text lies over what was there (a transparent label).
void TGdiText::Draw(TGdiPixels Target, const RECT& Clip, int X, int Y, const TGdiFontRequest& Wanted, const std::string& Text,
                    COLORREF Colour) {
    RECT Area{std::max<LONG>(Clip.left, 0), std::max<LONG>(Clip.top, 0), std::min<LONG>(Clip.right, Target.Width),
              std::min<LONG>(Clip.bottom, Target.Height)};
    const SIZE Size = Measure(Wanted, Text);
    Area.left = std::max<LONG>(Area.left, X);
    Area.top = std::max<LONG>(Area.top, Y);
    // A text 60 wide and 13 high at X = 100 is given room up to 173.
    Area.right = std::min<LONG>(Area.right, X + Size.cx + Size.cy);   // italics and overhangs reach past the extent
    Area.bottom = std::min<LONG>(Area.bottom, Y + Size.cy);
    const int Width = Area.right - Area.left, Height = Area.bottom - Area.top;
    if (Width <= 0 || Height <= 0 || !Target.Bits || !Scratch(Width, Height)) return;
    const int ScratchStride = FWidth * 4;
    // One loop for both directions. The two strides differ: the target's is its own, the scratch's
    // follows its full width, which may exceed the area's.
    auto Copy = [&](bool In) {
        for (int Row = 0; Row < Height; ++Row) {
            uint8_t* Store = Target.Bits + static_cast<ptrdiff_t>(Area.top + Row) * Target.Stride + Area.left * 4;
            uint8_t* Own = FBits + static_cast<ptrdiff_t>(Row) * ScratchStride;
            if (In) std::memcpy(Own, Store, static_cast<size_t>(Width) * 4);
            else std::memcpy(Store, Own, static_cast<size_t>(Width) * 4);
        }
    };
    Copy(true);
    const std::wstring Wide = Widen(Text);
    HGDIOBJ Old = SelectObject(FDC, Font(Wanted));
    SetTextColor(FDC, Colour);
    const RECT Inside{0, 0, Width, Height};
    // The origin moves with the area: for X = -5 and Area.left = 0 the text starts at -5 in the
    // scratch, so letters cut at the edge keep their place.
    ExtTextOutW(FDC, X - Area.left, Y - Area.top, ETO_CLIPPED, &Inside, Wide.c_str(), static_cast<UINT>(Wide.size()), nullptr);
    SelectObject(FDC, Old);
    GdiFlush();
    Copy(false);
}

}  // namespace platform

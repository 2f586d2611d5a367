// A unit of a Win32 back end: <windows.h> first, then every public header of the class layer.
// It must compile, and link with WindowsLayer.cpp, which does not include <windows.h>.
#include <windows.h>
// Every header of platform/include, listed by WindowsHeaders.cmake.
#include "AllPublicHeaders.h"

// The colour functions keep their names in parentheses; called plainly here, <windows.h>'s
// macros answer, with the same values.
static_assert(RGB(0x12, 0x34, 0x56) == COLORREF((platform::RGB)(0x12, 0x34, 0x56)));
static_assert(GetRValue(0x563412) == (platform::GetRValue)(0x563412));
static_assert(GetGValue(0x563412) == (platform::GetGValue)(0x563412));
static_assert(GetBValue(0x563412) == (platform::GetBValue)(0x563412));

// The constants <windows.h> also defines are its macros here; the layer's own must be equal.
#pragma push_macro("DEFAULT_CHARSET")
#pragma push_macro("RUSSIAN_CHARSET")
#pragma push_macro("VK_RETURN")
#pragma push_macro("VK_SPACE")
#undef DEFAULT_CHARSET
#undef RUSSIAN_CHARSET
#undef VK_RETURN
#undef VK_SPACE
constexpr int LayerCharsets[] = {platform::DEFAULT_CHARSET, platform::RUSSIAN_CHARSET};
constexpr int LayerKeys[] = {platform::VK_RETURN, platform::VK_SPACE};
#pragma pop_macro("VK_SPACE")
#pragma pop_macro("VK_RETURN")
#pragma pop_macro("RUSSIAN_CHARSET")
#pragma pop_macro("DEFAULT_CHARSET")
static_assert(LayerCharsets[0] == DEFAULT_CHARSET && LayerCharsets[1] == RUSSIAN_CHARSET);
static_assert(LayerKeys[0] == VK_RETURN && LayerKeys[1] == VK_SPACE);

// Linked whether called or not: the layer's names must be the ones WindowsLayer.cpp defines.
void DrawCaption(platform::TCanvas& Canvas) { Canvas.TextOut(2, 2, "Снимок"); }

int main() { return platform::FindResource("background.jpg").empty() ? 0 : 1; }

// The screen: Screen, GetDC(0)/ReleaseDC.
#include "Forms.h"
#include "WinApi.h"

namespace {
TScreen TheScreen;
}

TScreen* Screen = &TheScreen;

int TScreen::Width() const { throw Exception("not implemented yet"); }
int TScreen::Height() const { throw Exception("not implemented yet"); }
TPixelFormat TScreen::PixelFormat() const { throw Exception("not implemented yet"); }
std::vector<TColor> TScreen::Palette() const { throw Exception("not implemented yet"); }

HDC GetDC(int) { throw Exception("not implemented yet"); }
int ReleaseDC(int, HDC) { throw Exception("not implemented yet"); }

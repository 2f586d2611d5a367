// Stands in for the class layer's own units, which never include <windows.h>: defines two of the
// names that <windows.h> turns into macros, as those units do. WindowsCaller.cpp calls them.
#include "Graphics.h"
#include "Resources.h"

namespace platform {

void TCanvas::TextOut(int, int, const String&) {}
std::span<const unsigned char> FindResource(const String&) { return {}; }

}  // namespace platform

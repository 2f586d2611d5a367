#pragma once
// Files embedded in the executable (pictures, icon, window descriptions), found by name.
#include <cstddef>
#include <span>
#include "SysUtils.h"

namespace platform {

struct TResourceEntry {
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};

// <windows.h> makes FindResource a macro for FindResourceA or FindResourceW, which would rename
// the function below in the units that include it and not in the others. A Win32 back end names
// FindResourceW in full.
#undef FindResource

// Called by the generated table of each executable before main runs.
void RegisterResources(const TResourceEntry* Entries, size_t Count);
// Throws EDescriptionError when no resource of that name is embedded.
std::span<const unsigned char> FindResource(const String& Name);
bool HasResource(const String& Name);

}  // namespace platform

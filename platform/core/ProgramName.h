#pragma once
// Layer-internal: the program's lines on stderr, all starting with its file name.
#include "SysUtils.h"

namespace platform {

// The file name of Argv0 (the program as started); "program" when there is none.
String ProgramName(const char* Argv0);
// "ProgramName: Why" on stderr, then exit status 1.
[[noreturn]] void EndWithMessage(const String& ProgramName, const String& Why);

}  // namespace platform

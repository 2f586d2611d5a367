#pragma once
// Layer-internal: what the program's lines on stderr start with.
#include "SysUtils.h"

namespace platform {

// The file name of Argv0 (the program as started); "program" when there is none.
String ProgramName(const char* Argv0);

}  // namespace platform

#include "ProgramName.h"

namespace platform {

String ProgramName(const char* Argv0) {
    if (!Argv0 || !*Argv0) return "program";
    const String Path = Argv0;
    return Path.substr(Path.find_last_of('/') + 1);
}

}  // namespace platform

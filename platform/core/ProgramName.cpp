#include "ProgramName.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

String ProgramName(const char* Argv0) {
    if (!Argv0 || !*Argv0) return "program";
    const String Path = Argv0;
    return Path.substr(Path.find_last_of('/') + 1);
}

void EndWithMessage(const String& ProgramName, const String& Why) {
    std::fprintf(stderr, "%s: %s\n", ProgramName.c_str(), Why.c_str());
    std::exit(1);
}

}  // namespace platform

#include "ProgramName.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

String ProgramName(const char* Argv0) {
    if (!Argv0 || !*Argv0) return "program";
    const String Path = Argv0;
#ifdef _WIN32
    // Both separators, and no ".exe", as the program is called on the command line.
    String Name = Path.substr(Path.find_last_of("/\\") + 1);
    if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".exe") == 0) Name.resize(Name.size() - 4);
    return Name;
#else
    return Path.substr(Path.find_last_of('/') + 1);
#endif
}

void EndWithMessage(const String& ProgramName, const String& Why) {
    std::fprintf(stderr, "%s: %s\n", ProgramName.c_str(), Why.c_str());
    std::exit(1);
}

}  // namespace platform

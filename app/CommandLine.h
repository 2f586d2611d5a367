// The program's own options, read before anything needs a display: --help and --version
// answer and end the program; Qt's options go on to Qt; anything else is refused.
#pragma once

namespace CommandLine {

// Returns only when the program should go on; otherwise prints and exits.
void HandleOptions(int argc, char** argv);

}  // namespace CommandLine

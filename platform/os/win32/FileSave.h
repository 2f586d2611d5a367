#pragma once
// Layer-internal: writing a whole file so that a failure or a power cut never costs the
// earlier one (Windows).
#include <cstdint>
#include <span>
#include "SysUtils.h"

namespace platform {

// Writes Data to a hidden temporary file beside FileName (UTF-8; "\" and "/" both separate),
// flushes it to the disk, gives it the earlier file's attributes and creation time, and moves
// it over the target with the move written through. Names longer than MAX_PATH work (the
// "\\?\" form is used). Temporary files left by a save that never ended are removed first;
// one another save is writing (held open without sharing) stays.
// Cannot create the file (a device name such as CON or NUL.jpg, a trailing dot or space, one
// of <>:"|?*, no folder, a folder of that name, a read-only file, a file another program holds
// without sharing, no access): CannotCreateFile(FileName). A write that falls short (disk
// full): StreamWriteError(FileName). Either way no temporary file is left and an earlier file
// is untouched.
void WriteFileSafely(const String& FileName, std::span<const uint8_t> Data);

}  // namespace platform

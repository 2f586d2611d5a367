#pragma once
// Layer-internal: writing a whole file so that a failure, a limit or a power cut never costs the
// earlier one.
#include <cstdint>
#include <span>
#include "SysUtils.h"

namespace platform {

// Writes Data to a temporary file beside FileName (beside a symbolic link's final target),
// flushes it to the disk, gives it the earlier file's mode (and owner and group where allowed),
// renames it over the target and flushes the folder. Where no temporary file can be made or
// renamed there but the target itself is writable, the target is written in place: its room
// reserved first, then written, then cut to length. Data on a page boundary (a TPageBuffer)
// has the whole blocks of a temporary file written directly, past the page cache. The
// temporary file is locked while it is written; ones left in the folder by a save that never
// ended, and held by nobody, are removed first. A device or a FIFO at the name is written as a
// stream, never replaced or cut; no open waits (a FIFO nobody reads cannot be created).
// Cannot create the file (no folder, no access, a folder of that name, a NUL in the name, a name
// too long): CannotCreateFile(FileName). A write that falls short (disk full, file size limit):
// StreamWriteError(FileName). Either way no temporary file is left and an earlier file is untouched,
// except where an in-place write fails after its room was reserved.
void WriteFileSafely(const String& FileName, std::span<const uint8_t> Data);

}  // namespace platform

#pragma once
// The back end: saving a file (see EventLoop.h for how interfaces are reached). Defined by the
// operating system's room beside its own promises.
#include <cstdint>
#include <span>
#include "SysUtils.h"

namespace platform {

// Writes Data as the whole new content of FileName, the earlier file left whole where the
// write fails. Throws EInOutError (the messages the program shows) on failure.
void WriteFileSafely(const String& FileName, std::span<const uint8_t> Data);

}  // namespace platform

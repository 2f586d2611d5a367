#pragma once
// Layer-internal: the layer's UTF-8 text as the UTF-16 of the wide Win32 calls, and back.
#include <optional>
#include <string>
#include "SysUtils.h"

namespace platform {

// None where Text is not valid UTF-8 (a lone byte of a code page, a cut sequence).
std::optional<std::wstring> Utf16(const String& Text);
// Unpaired surrogates become U+FFFD.
String Utf8(const std::wstring& Text);

}  // namespace platform

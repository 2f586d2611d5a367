#pragma once
// The layer keeps text as UTF-8; the wide Win32 calls take UTF-16.
#include <string>

namespace platform {

std::wstring Widen(const std::string& Utf8);
std::string Narrow(const std::wstring& Utf16);

}  // namespace platform

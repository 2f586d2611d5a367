/*
 * Converts in two system calls: the first measures the result, the second fills a string of
 * exactly that size.
 */
#include "WideText.h"

#include <windows.h>

namespace platform {

std::optional<std::wstring> Utf16(const String& Text) {
    // The system call fails on a length of zero, which would make empty text look invalid.
    if (Text.empty()) return std::wstring();
    const int Size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), int(Text.size()), nullptr, 0);
    if (Size <= 0) return std::nullopt;
    std::wstring Wide(size_t(Size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), int(Text.size()), Wide.data(), Size);
    return Wide;
}

String Utf8(const std::wstring& Text) {
    if (Text.empty()) return String();
    const int Size = ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0, nullptr, nullptr);
    // A failed measurement gives an empty string, not an error.
    String Narrow(size_t(Size > 0 ? Size : 0), '\0');
    if (Size > 0) ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), int(Text.size()), Narrow.data(), Size, nullptr, nullptr);
    return Narrow;
}

}  // namespace platform

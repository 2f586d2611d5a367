/*
 * Converts text between UTF-8 and UTF-16, asking Windows for the converted length first and then
 * filling a string of exactly that size.
 */
#include "Utf16.h"

#include <windows.h>

namespace platform {

std::wstring Widen(const std::string& Utf8) {
    // The conversion call fails on a zero length, so empty text returns early.
    if (Utf8.empty()) return {};
    const int Size = static_cast<int>(Utf8.size());
    // An explicit Size leaves out the terminator: the two bytes of "é" give Length 1.
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Size, nullptr, 0);
    std::wstring Result(static_cast<size_t>(Length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Size, Result.data(), Length);
    return Result;
}

std::string Narrow(const std::wstring& Utf16) {
    if (Utf16.empty()) return {};
    const int Size = static_cast<int>(Utf16.size());
    // Counts bytes, not characters: the single unit of "€" gives 3.
    const int Length = WideCharToMultiByte(CP_UTF8, 0, Utf16.data(), Size, nullptr, 0, nullptr, nullptr);
    std::string Result(static_cast<size_t>(Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Utf16.data(), Size, Result.data(), Length, nullptr, nullptr);
    return Result;
}

}  // namespace platform

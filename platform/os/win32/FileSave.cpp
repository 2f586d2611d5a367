#include "FileSave.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cwctype>
#include <optional>
#include <string_view>
#include "WideText.h"

namespace platform {

namespace {

constexpr std::wstring_view TemporaryPrefix = L".shot-";
constexpr std::wstring_view TemporarySuffix = L".tmp";

class THandle {
public:
    explicit THandle(HANDLE Value) : FValue(Value) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() { Close(); }
    HANDLE Get() const { return FValue; }
    bool Valid() const { return FValue != INVALID_HANDLE_VALUE; }
    bool Close() {
        if (!Valid()) return true;
        const bool Closed = ::CloseHandle(FValue) != 0;
        FValue = INVALID_HANDLE_VALUE;
        return Closed;
    }

private:
    HANDLE FValue;
};

bool IsSeparator(wchar_t C) { return C == L'\\' || C == L'/'; }

wchar_t AsciiUpper(wchar_t C) { return C >= L'a' && C <= L'z' ? wchar_t(C - L'a' + L'A') : C; }

bool SameLetters(std::wstring_view A, std::wstring_view B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](wchar_t X, wchar_t Y) { return AsciiUpper(X) == AsciiUpper(Y); });
}

// The devices every folder seems to hold: "NUL.jpg" opens NUL, so the extension does not
// help, nor do blanks before it. COM and LPT take the digits 0-9 and the superscripts 1-3.
bool IsDeviceName(std::wstring_view Part) {
    Part = Part.substr(0, Part.find(L'.'));
    while (!Part.empty() && Part.back() == L' ') Part.remove_suffix(1);
    static constexpr std::array<std::wstring_view, 6> Plain = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (std::wstring_view Device : Plain)
        if (SameLetters(Part, Device)) return true;
    if (Part.size() != 4 || !(SameLetters(Part.substr(0, 3), L"COM") || SameLetters(Part.substr(0, 3), L"LPT"))) return false;
    const wchar_t Digit = Part[3];
    return (Digit >= L'0' && Digit <= L'9') || Digit == L'\u00B9' || Digit == L'\u00B2' || Digit == L'\u00B3';
}

// Characters no name may hold; a colon only after a drive letter at the start.
bool HasForbiddenCharacter(std::wstring_view Path) {
    for (size_t I = 0; I < Path.size(); ++I) {
        const wchar_t C = Path[I];
        if (C < 32 || C == L'<' || C == L'>' || C == L'"' || C == L'|' || C == L'?' || C == L'*') return true;
        if (C == L':' && !(I == 1 && std::iswalpha(Path[0]))) return true;
    }
    return false;
}

// Windows would quietly drop a trailing dot or blank, or open a device, and write some other
// file than the one named; with the long form it would make a name nothing else can open.
bool IsReservedName(std::wstring_view Path) {
    if (HasForbiddenCharacter(Path)) return true;
    const auto Slash = std::find_if(Path.rbegin(), Path.rend(), IsSeparator);
    const std::wstring_view Last = Path.substr(size_t(Path.rend() - Slash));
    return Last.empty() || Last == L"." || Last == L".." || Last.back() == L'.' || Last.back() == L' ' ||
           IsDeviceName(Last);
}

std::optional<std::wstring> FullPath(const std::wstring& Path) {
    DWORD Size = ::GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
    for (int Attempt = 0; Size > 0 && Attempt < 3; ++Attempt) {
        std::wstring Full(Size, L'\0');
        const DWORD Got = ::GetFullPathNameW(Path.c_str(), Size, Full.data(), nullptr);
        if (Got == 0) break;
        if (Got < Size) {
            Full.resize(Got);
            return Full;
        }
        Size = Got;
    }
    return std::nullopt;
}

// The long form, past MAX_PATH: "\\?\C:\..." or "\\?\UNC\server\share\...".
std::wstring LongForm(const std::wstring& Full) {
    if (Full.rfind(L"\\\\?\\", 0) == 0) return Full;
    if (Full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + Full.substr(2);
    return L"\\\\?\\" + Full;
}

struct TTarget {
    std::wstring Path;    // long form
    std::wstring Folder;  // long form, with its trailing backslash
    std::wstring Base;
};

std::optional<TTarget> ResolveTarget(const String& FileName) {
    const std::optional<std::wstring> Wide = Utf16(FileName);
    if (!Wide || Wide->empty() || Wide->find(L'\0') != std::wstring::npos) return std::nullopt;
    const bool Long = Wide->rfind(L"\\\\?\\", 0) == 0;
    if (IsReservedName(Long ? std::wstring_view(*Wide).substr(4) : std::wstring_view(*Wide))) return std::nullopt;
    const std::optional<std::wstring> Full = Long ? Wide : FullPath(*Wide);
    if (!Full) return std::nullopt;
    TTarget Target;
    Target.Path = LongForm(*Full);
    const size_t Slash = Target.Path.find_last_of(L'\\');
    Target.Folder = Target.Path.substr(0, Slash + 1);
    Target.Base = Target.Path.substr(Slash + 1);
    if (Target.Base.empty()) return std::nullopt;
    return Target;
}

constexpr size_t TemporaryDigits = 16;

bool IsTemporaryName(std::wstring_view Name) {
    if (Name.size() != TemporaryPrefix.size() + TemporaryDigits + TemporarySuffix.size() ||
        Name.substr(0, TemporaryPrefix.size()) != TemporaryPrefix || Name.substr(Name.size() - TemporarySuffix.size()) != TemporarySuffix)
        return false;
    const std::wstring_view Digits = Name.substr(TemporaryPrefix.size(), TemporaryDigits);
    return std::all_of(Digits.begin(), Digits.end(), [](wchar_t C) { return (C >= L'0' && C <= L'9') || (C >= L'a' && C <= L'f'); });
}

std::wstring TemporaryName() {
    static std::atomic<unsigned> Counter{0};
    const unsigned long long Stamp =
        (unsigned long long)::GetCurrentProcessId() << 32 ^ ::GetTickCount64() << 8 ^ Counter.fetch_add(1);
    std::wstring Name(TemporaryPrefix);
    for (int Shift = int(TemporaryDigits) * 4 - 4; Shift >= 0; Shift -= 4) Name += L"0123456789abcdef"[(Stamp >> Shift) & 0xF];
    return Name += TemporarySuffix;
}

// Held without sharing while it is written, so a sweep (here or in another copy of the
// program) cannot remove it; left ones nobody holds are removed.
void RemoveLeftTemporaries(const std::wstring& Folder) {
    WIN32_FIND_DATAW Found;
    std::wstring Pattern = Folder;
    Pattern.append(TemporaryPrefix).append(L"*").append(TemporarySuffix);
    const HANDLE Search = ::FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &Found, FindExSearchNameMatch, nullptr, 0);
    if (Search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsTemporaryName(Found.cFileName)) {
            const std::wstring Left = Folder + Found.cFileName;
            ::SetFileAttributesW(Left.c_str(), FILE_ATTRIBUTE_NORMAL);
            (void)::DeleteFileW(Left.c_str());
        }
    } while (::FindNextFileW(Search, &Found));
    ::FindClose(Search);
}

HANDLE CreateTemporary(const std::wstring& Folder, std::wstring& Path) {
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        Path = Folder + TemporaryName();
        const HANDLE File = ::CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (File != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return File;
    }
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE File, std::span<const uint8_t> Data) {
    size_t Done = 0;
    while (Done < Data.size()) {
        const DWORD Chunk = DWORD(std::min<size_t>(Data.size() - Done, 1u << 30));
        DWORD Written = 0;
        if (!::WriteFile(File, Data.data() + Done, Chunk, &Written, nullptr) || Written == 0) return false;
        Done += Written;
    }
    return true;
}

// The earlier file must be one the save may replace: no folder, not read-only, and nobody
// holding it open without letting it be deleted (a rename over it would fail only after the
// whole picture was written).
bool MayReplace(const std::wstring& Path, const WIN32_FILE_ATTRIBUTE_DATA& Earlier) {
    if (Earlier.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
    THandle Probe(::CreateFileW(Path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return Probe.Valid();
}

// The attributes the new file keeps from the earlier one (hidden, system, not indexed); it is
// marked for the next backup, as any file whose content changed.
DWORD KeptAttributes(const WIN32_FILE_ATTRIBUTE_DATA* Earlier) {
    const DWORD Kept = Earlier ? Earlier->dwFileAttributes &
                                     (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                               : 0;
    return Kept | FILE_ATTRIBUTE_ARCHIVE;
}

}  // namespace

void WriteFileSafely(const String& FileName, std::span<const uint8_t> Data) {
    const std::optional<TTarget> Target = ResolveTarget(FileName);
    if (!Target) throw CannotCreateFile(FileName);
    WIN32_FILE_ATTRIBUTE_DATA Earlier;
    const bool Exists = ::GetFileAttributesExW(Target->Path.c_str(), GetFileExInfoStandard, &Earlier) != 0;
    if (!Exists && ::GetLastError() != ERROR_FILE_NOT_FOUND) throw CannotCreateFile(FileName);
    if (Exists && !MayReplace(Target->Path, Earlier)) throw CannotCreateFile(FileName);
    RemoveLeftTemporaries(Target->Folder);

    std::wstring Temporary;
    THandle File(CreateTemporary(Target->Folder, Temporary));
    if (!File.Valid()) throw CannotCreateFile(FileName);
    // Written whole and on the disk before the move, so after a power cut the name holds the
    // earlier picture or the new one.
    bool Written = WriteAll(File.Get(), Data) && ::FlushFileBuffers(File.Get());
    if (Written && Exists) Written = ::SetFileTime(File.Get(), &Earlier.ftCreationTime, nullptr, nullptr);
    if (!File.Close() || !Written) {
        ::DeleteFileW(Temporary.c_str());
        throw StreamWriteError(FileName);
    }
    const bool Moved = ::SetFileAttributesW(Temporary.c_str(), KeptAttributes(Exists ? &Earlier : nullptr)) &&
                       ::MoveFileExW(Temporary.c_str(), Target->Path.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!Moved) {
        ::SetFileAttributesW(Temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(Temporary.c_str());
        throw CannotCreateFile(FileName);
    }
}

}  // namespace platform

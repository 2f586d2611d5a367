#include "WinTestFolder.h"

#include <algorithm>
#include <atomic>

namespace wintest {

std::wstring Widen(const std::string& Utf8) {
    // The first call only measures; with an explicit length, no terminator is counted.
    const int Size = ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), int(Utf8.size()), nullptr, 0);
    std::wstring Wide(size_t(Size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), int(Utf8.size()), Wide.data(), Size);
    return Wide;
}

std::string Narrow(const std::wstring& Wide) {
    const int Size = ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), int(Wide.size()), nullptr, 0, nullptr, nullptr);
    std::string Utf8(size_t(Size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), int(Wide.size()), Utf8.data(), Size, nullptr, nullptr);
    return Utf8;
}

namespace {

void RemoveTree(const std::wstring& Path) {
    WIN32_FIND_DATAW Found;
    const HANDLE Search = ::FindFirstFileW((Path + L"\\*").c_str(), &Found);
    if (Search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring Name = Found.cFileName;
            if (Name == L"." || Name == L"..") continue;
            // Attributes are reset because a read-only file cannot be deleted; folders are emptied
            // before their own removal.
            const std::wstring Child = Path + L"\\" + Name;
            ::SetFileAttributesW(Child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(Child);
            else
                ::DeleteFileW(Child.c_str());
        } while (::FindNextFileW(Search, &Found));
        ::FindClose(Search);
    }
    ::RemoveDirectoryW(Path.c_str());
}

}  // namespace

TTestFolder::TTestFolder() {
    static std::atomic<int> Counter{0};
    wchar_t Temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, Temp);
    // Process id and counter keep names apart between processes and within one, as in
    // wintest-4321-0.
    FPath = std::wstring(L"\\\\?\\") + Temp + L"wintest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(Counter++);
    ::CreateDirectoryW(FPath.c_str(), nullptr);
    FPath = FPath.substr(4);
}

TTestFolder::~TTestFolder() { RemoveTree(L"\\\\?\\" + FPath); }

std::vector<std::wstring> TTestFolder::Names() const {
    std::vector<std::wstring> Names;
    WIN32_FIND_DATAW Found;
    const HANDLE Search = ::FindFirstFileW((L"\\\\?\\" + FPath + L"\\*").c_str(), &Found);
    if (Search == INVALID_HANDLE_VALUE) return Names;
    do {
        const std::wstring Name = Found.cFileName;
        if (Name != L"." && Name != L"..") Names.push_back(Name);
    } while (::FindNextFileW(Search, &Found));
    ::FindClose(Search);
    // The search order depends on the file system, and tests compare exact lists.
    std::sort(Names.begin(), Names.end());
    return Names;
}

bool WriteWhole(const std::wstring& Path, const std::string& Bytes) {
    const HANDLE File = ::CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) return false;
    DWORD Written = 0;
    const bool Ok = ::WriteFile(File, Bytes.data(), DWORD(Bytes.size()), &Written, nullptr) && Written == Bytes.size();
    // Closes the handle even after a failed or short write.
    return ::CloseHandle(File) && Ok;
}

std::string ReadWhole(const std::wstring& Path) {
    // Shares everything, so it can read beside handles that allow reading.
    const HANDLE File = ::CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) return "<missing>";
    std::string Bytes;
    char Chunk[65536];
    DWORD Got = 0;
    while (::ReadFile(File, Chunk, sizeof Chunk, &Got, nullptr) && Got > 0) Bytes.append(Chunk, Got);
    ::CloseHandle(File);
    return Bytes;
}

}  // namespace wintest

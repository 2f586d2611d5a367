#pragma once
// A fresh folder per test under the system's temporary folder, removed with all it holds.
#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

std::wstring Widen(const std::string& Utf8);
std::string Narrow(const std::wstring& Wide);

class TTestFolder {
public:
    TTestFolder();
    ~TTestFolder();
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    // Full path, with no trailing backslash.
    const std::wstring& Path() const { return FPath; }
    std::string PathUtf8() const { return Narrow(FPath); }
    // The names in the folder (hidden ones too), sorted.
    std::vector<std::wstring> Names() const;

private:
    std::wstring FPath;
};

// Whole-file helpers on wide names; the long form is taken as given.
bool WriteWhole(const std::wstring& Path, const std::string& Bytes);
std::string ReadWhole(const std::wstring& Path);

}  // namespace wintest

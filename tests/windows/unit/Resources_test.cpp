// The program's own resources, linked in as the program links them: the manifest asks for
// what the windows rely on, the version names the program, the icon has its sizes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Manifest() {
    // A null module means the running executable, so the test binary itself must carry the
    // resources.
    const HRSRC Found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!Found) return {};
    const HGLOBAL Loaded = ::LoadResource(nullptr, Found);
    // Resource data has no terminating zero, so the length comes from SizeofResource.
    return std::string(static_cast<const char*>(::LockResource(Loaded)), ::SizeofResource(nullptr, Found));
}

// Returns a marker in angle brackets when the version block or the string is absent, so a failed
// comparison shows which it was.
std::wstring VersionString(const wchar_t* Name) {
    wchar_t Self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, Self, MAX_PATH);
    DWORD Ignored = 0;
    std::vector<char> Block(::GetFileVersionInfoSizeW(Self, &Ignored));
    if (Block.empty() || !::GetFileVersionInfoW(Self, 0, DWORD(Block.size()), Block.data())) return L"<none>";
    void* Value = nullptr;
    UINT Length = 0;
    // The path holds language and code page in hex (04B0 is 1200, Unicode); a string stored under
    // another pair is not found.
    const std::wstring Path = std::wstring(L"\\StringFileInfo\\041904B0\\") + Name;
    if (!::VerQueryValueW(Block.data(), Path.c_str(), &Value, &Length)) return L"<missing>";
    // Value points into Block, so the text is copied out before Block goes.
    return static_cast<const wchar_t*>(Value);
}

TEST(ProgramResources, ManifestAsksForCommonControlsSixPerMonitorDpiAndLongPaths) {
    const std::string Text = Manifest();
    ASSERT_FALSE(Text.empty());
    // Plain text search: spelling, spacing and attribute order must match the manifest.
    // "<longPathAware" is left open so that attributes may follow.
    for (const char* Wanted : {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", ">PerMonitorV2<",
                               ">true/pm<", "<longPathAware", ">true</longPathAware>"}) {
        EXPECT_NE(Text.find(Wanted), std::string::npos) << Wanted;
    }
}

TEST(ProgramResources, VersionNamesTheProgram) {
    EXPECT_EQ(VersionString(L"ProductName"), L"Скриншот");
    EXPECT_EQ(VersionString(L"OriginalFilename"), L"screenshot.exe");
    // Searching back from position 0 tests the prefix alone: 1.4 passes, 11.4 does not.
    EXPECT_EQ(VersionString(L"FileVersion").rfind(L"1.", 0), 0u);
}

TEST(ProgramResources, IconHasTheSmallAndTheLargeSizes) {
    for (int Size : {16, 32, 256}) {
        SCOPED_TRACE(Size);
        const HICON Icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                           Size, Size, LR_DEFAULTCOLOR));
        ASSERT_NE(Icon, nullptr);
        // GetIconInfo creates both bitmaps for the caller, who deletes them as well as the icon.
        ICONINFO Info{};
        ASSERT_TRUE(::GetIconInfo(Icon, &Info));
        BITMAP Colour{};
        ::GetObjectW(Info.hbmColor, sizeof Colour, &Colour);
        EXPECT_EQ(Colour.bmWidth, Size);
        ::DeleteObject(Info.hbmColor);
        ::DeleteObject(Info.hbmMask);
        ::DestroyIcon(Icon);
    }
}

}  // namespace

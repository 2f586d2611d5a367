// Saving on Windows: the earlier file whole on every failure, no temporary file left behind,
// and Windows' own bad names refused instead of quietly writing somewhere else.
#include "FileSave.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include "WinTestFolder.h"

using platform::EFCreateError;
using platform::EWriteError;
using platform::WriteFileSafely;
using wintest::Narrow;
using wintest::ReadWhole;
using wintest::TTestFolder;
using wintest::Widen;
using wintest::WriteWhole;

namespace {

std::span<const uint8_t> Bytes(const std::string& Text) {
    return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

const std::string Picture = "BM new picture";
const std::string EarlierPicture = "BM the earlier picture";

// The save must fail as "Cannot create file NAME", naming the file as given.
void ExpectCannotCreate(const std::string& FileName) {
    try {
        WriteFileSafely(FileName, Bytes(Picture));
        ADD_FAILURE() << FileName << " was written";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(Error.Message(), "Cannot create file " + FileName);
        EXPECT_EQ(Error.FileName(), FileName);
    }
}

// Whether the file system under the test keeps a creation time that is set (Wine on Linux
// does not: there the check cannot be made).
bool CreationTimesKept(const std::wstring& Probe) {
    if (!WriteWhole(Probe, "probe")) return false;
    const HANDLE File = ::CreateFileW(Probe.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME Set{0x12345600u, 0x01c0a000u}, Got{};
    const bool Kept = ::SetFileTime(File, &Set, nullptr, nullptr) && ::GetFileTime(File, &Got, nullptr, nullptr) &&
                      ::CompareFileTime(&Set, &Got) == 0;
    ::CloseHandle(File);
    ::DeleteFileW(Probe.c_str());
    return Kept;
}

// Whether the file system can clear a file's archive mark (Wine on Linux reports every file
// as marked: there a missing mark cannot show).
bool ArchiveMarkClears(const std::wstring& Probe) {
    const bool Clears = WriteWhole(Probe, "probe") && ::SetFileAttributesW(Probe.c_str(), FILE_ATTRIBUTE_NORMAL) &&
                        !(::GetFileAttributesW(Probe.c_str()) & FILE_ATTRIBUTE_ARCHIVE);
    ::DeleteFileW(Probe.c_str());
    return Clears;
}

class FileSaveTest : public ::testing::Test {
protected:
    std::wstring In(const std::wstring& Name) const { return Folder.Path() + L"\\" + Name; }
    std::string InUtf8(const std::string& Name) const { return Folder.PathUtf8() + "\\" + Name; }
    TTestFolder Folder;
};

TEST_F(FileSaveTest, WritesANewFileAndLeavesNothingElse) {
    WriteFileSafely(InUtf8("1.jpg"), Bytes(Picture));
    EXPECT_EQ(ReadWhole(In(L"1.jpg")), Picture);
    EXPECT_EQ(Folder.Names(), std::vector<std::wstring>{L"1.jpg"});
    // Not hidden as the temporary file was; marked for the next backup as a new file is.
    const DWORD Attributes = ::GetFileAttributesW(In(L"1.jpg").c_str());
    EXPECT_EQ(Attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    if (ArchiveMarkClears(In(L"probe"))) {
        EXPECT_NE(Attributes & FILE_ATTRIBUTE_ARCHIVE, 0u);
    } else {
        std::printf("the archive mark cannot be cleared here: not checked\n");
    }
}

TEST_F(FileSaveTest, ReplacesTheEarlierFileKeepingItsAttributesAndCreationTime) {
    ASSERT_TRUE(WriteWhole(In(L"1.jpg"), EarlierPicture));
    // Backed up since it was written: the new content must be marked again.
    ASSERT_TRUE(::SetFileAttributesW(In(L"1.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    WIN32_FILE_ATTRIBUTE_DATA Before;
    ASSERT_TRUE(::GetFileAttributesExW(In(L"1.jpg").c_str(), GetFileExInfoStandard, &Before));
    ::Sleep(20);

    WriteFileSafely(InUtf8("1.jpg"), Bytes(Picture));

    EXPECT_EQ(ReadWhole(In(L"1.jpg")), Picture);
    EXPECT_EQ(Folder.Names(), std::vector<std::wstring>{L"1.jpg"});
    WIN32_FILE_ATTRIBUTE_DATA After;
    ASSERT_TRUE(::GetFileAttributesExW(In(L"1.jpg").c_str(), GetFileExInfoStandard, &After));
    const DWORD Watched = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(After.dwFileAttributes & Watched, Watched);
    if (ArchiveMarkClears(In(L"probe"))) {
        EXPECT_NE(After.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE, 0u);
    }
    if (CreationTimesKept(In(L"probe"))) {
        EXPECT_EQ(::CompareFileTime(&After.ftCreationTime, &Before.ftCreationTime), 0);
    } else {
        std::printf("creation times are not kept here: not compared\n");
    }
}

TEST_F(FileSaveTest, CyrillicNamesAndBothSeparators) {
    ASSERT_TRUE(::CreateDirectoryW(In(L"папка").c_str(), nullptr));
    WriteFileSafely(InUtf8("папка/Снимок 1.jpg"), Bytes(Picture));
    EXPECT_EQ(ReadWhole(In(L"папка\\Снимок 1.jpg")), Picture);
}

TEST_F(FileSaveTest, ARelativeNameIsInTheCurrentFolder) {
    wchar_t Earlier[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, Earlier), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(Folder.Path().c_str()));
    ASSERT_TRUE(::CreateDirectoryW(L"sub", nullptr));
    WriteFileSafely("sub/2.bmp", Bytes(Picture));
    WriteFileSafely("3.bmp", Bytes(Picture));
    ::SetCurrentDirectoryW(Earlier);
    EXPECT_EQ(ReadWhole(In(L"sub\\2.bmp")), Picture);
    EXPECT_EQ(ReadWhole(In(L"3.bmp")), Picture);
}

TEST_F(FileSaveTest, APathLongerThanMaxPathWorks) {
    std::wstring Deep = Folder.Path();
    while (Deep.size() <= MAX_PATH + 20) {
        Deep += L"\\" + std::wstring(40, L'd');
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Deep).c_str(), nullptr));
    }
    const std::string Name = Narrow(Deep) + "\\1.jpg";
    ASSERT_GT(Name.size(), size_t(MAX_PATH));
    WriteFileSafely(Name, Bytes(Picture));
    EXPECT_EQ(ReadWhole(L"\\\\?\\" + Deep + L"\\1.jpg"), Picture);
    WriteFileSafely(Name, Bytes(EarlierPicture));
    EXPECT_EQ(ReadWhole(L"\\\\?\\" + Deep + L"\\1.jpg"), EarlierPicture);
}

// Each would open a device or write a file of another name; none may touch the folder.
TEST_F(FileSaveTest, WindowsOwnBadNamesAreRefused) {
    const char* const Names[] = {
        "CON", "con", "NUL.jpg", "AUX", "PRN.bmp", "COM1", "com9.jpg", "LPT1", "LPT3.txt", "NUL .jpg",
        "CONOUT$", "1.jpg.", "1.jpg ", "a<b.jpg", "a>b.jpg", "a:b.jpg", "a\"b.jpg", "a|b.jpg",
        "a?b.jpg", "a*b.jpg", "tab\there.jpg", "COM\xC2\xB9.jpg",
    };
    for (const char* Name : Names) {
        SCOPED_TRACE(Name);
        ExpectCannotCreate(InUtf8(Name));
    }
    // The trailing dot and blank would land on "1.jpg": it keeps its picture.
    ASSERT_TRUE(WriteWhole(In(L"1.jpg"), EarlierPicture));
    ExpectCannotCreate(InUtf8("1.jpg."));
    ExpectCannotCreate(InUtf8("1.jpg "));
    EXPECT_EQ(ReadWhole(In(L"1.jpg")), EarlierPicture);
    EXPECT_EQ(Folder.Names(), std::vector<std::wstring>{L"1.jpg"});
}

// Names that only look like devices are ordinary files.
TEST_F(FileSaveTest, NamesNearDeviceNamesAreOrdinary) {
    const wchar_t* const Names[] = {L"CONSOLE.jpg", L"COM10.jpg", L"LPT.jpg", L"NULL", L"xCON.jpg", L"AUX1.jpg"};
    for (const wchar_t* Name : Names) {
        SCOPED_TRACE(Narrow(Name));
        WriteFileSafely(InUtf8(Narrow(Name)), Bytes(Picture));
        EXPECT_EQ(ReadWhole(In(Name)), Picture);
    }
}

TEST_F(FileSaveTest, NameThatIsNotUtf8IsRefused) { ExpectCannotCreate(InUtf8("\xC0\xAF.jpg")); }

TEST_F(FileSaveTest, MissingFolderOrAFolderOfThatNameFails) {
    ExpectCannotCreate(InUtf8("none\\1.jpg"));
    ASSERT_TRUE(::CreateDirectoryW(In(L"1.jpg").c_str(), nullptr));
    ExpectCannotCreate(InUtf8("1.jpg"));
    ExpectCannotCreate(InUtf8("1.jpg\\"));
    EXPECT_EQ(Folder.Names(), std::vector<std::wstring>{L"1.jpg"});
}

TEST_F(FileSaveTest, AReadOnlyFileFailsWithNothingLost) {
    ASSERT_TRUE(WriteWhole(In(L"1.jpg"), EarlierPicture));
    ASSERT_TRUE(::SetFileAttributesW(In(L"1.jpg").c_str(), FILE_ATTRIBUTE_READONLY));
    ExpectCannotCreate(InUtf8("1.jpg"));
    EXPECT_EQ(ReadWhole(In(L"1.jpg")), EarlierPicture);
    EXPECT_EQ(Folder.Names(), std::vector<std::wstring>{L"1.jpg"});
}

// Held by another program: without sharing at all, and shared for reading and writing but not
// for deleting (which a replacement needs).
TEST_F(FileSaveTest, AFileHeldOpenWithoutSharingFailsWithNothingLost) {
    ASSERT_TRUE(WriteWhole(In(L"1.jpg"), EarlierPicture));
    for (DWORD Sharing : {DWORD(0), DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
        SCOPED_TRACE(Sharing);
        const HANDLE Held = ::CreateFileW(In(L"1.jpg").c_str(), GENERIC_READ, Sharing, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(Held, INVALID_HANDLE_VALUE);
        ExpectCannotCreate(InUtf8("1.jpg"));
        ::CloseHandle(Held);
        EXPECT_EQ(ReadWhole(In(L"1.jpg")), EarlierPicture);
        EXPECT_EQ(Folder.Names(), std::vector<std::wstring>{L"1.jpg"});
    }
    // Once let go, it is replaced.
    WriteFileSafely(InUtf8("1.jpg"), Bytes(Picture));
    EXPECT_EQ(ReadWhole(In(L"1.jpg")), Picture);
}

TEST_F(FileSaveTest, LeftTemporaryFilesAreRemovedButOneBeingWrittenStays) {
    ASSERT_TRUE(WriteWhole(In(L".shot-00000000deadbeef.tmp"), "left by a crash"));
    ASSERT_TRUE(WriteWhole(In(L".shot-00000000cafef00d.tmp"), "being written"));
    const HANDLE Writing = ::CreateFileW(In(L".shot-00000000cafef00d.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(Writing, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteWhole(In(L"mine.tmp"), "not ours"));
    ASSERT_TRUE(WriteWhole(In(L".shot-notes.tmp"), "not ours either"));

    WriteFileSafely(InUtf8("1.jpg"), Bytes(Picture));
    ::CloseHandle(Writing);

    EXPECT_EQ(Folder.Names(),
              (std::vector<std::wstring>{L".shot-00000000cafef00d.tmp", L".shot-notes.tmp", L"1.jpg", L"mine.tmp"}));
}

}  // namespace

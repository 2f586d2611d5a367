// Holds a file open for a while, sharing only reading, as a virus scanner or an indexer may:
// meanwhile the file cannot be deleted. Prints "held" once it holds it.
// Usage: hold_file PATH MILLISECONDS
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int Argc, wchar_t** Argv) {
    if (Argc != 3) return 2;
    const HANDLE File = CreateFileW(Argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (File == INVALID_HANDLE_VALUE) return 1;
    std::puts("held");
    std::fflush(stdout);
    Sleep(DWORD(std::wcstoul(Argv[2], nullptr, 10)));
    CloseHandle(File);
    return 0;
}

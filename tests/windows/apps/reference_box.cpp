// A plain error box with the caption and text of its two arguments, as the tests' reference
// for how the program's own box must look.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int Count = 0;
    LPWSTR* Arguments = ::CommandLineToArgvW(::GetCommandLineW(), &Count);
    if (Arguments == nullptr || Count < 3) return 2;
    ::MessageBoxW(nullptr, Arguments[2], Arguments[1], MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    ::LocalFree(Arguments);
    return 0;
}

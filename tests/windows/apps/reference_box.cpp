// Plain error boxes with the caption of its first argument and, one after another, the texts
// of the others, as the tests' reference for how the program's own boxes must look.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int Count = 0;
    LPWSTR* Arguments = ::CommandLineToArgvW(::GetCommandLineW(), &Count);
    if (Arguments == nullptr || Count < 3) return 2;
    for (int Text = 2; Text < Count; ++Text)
        ::MessageBoxW(nullptr, Arguments[Text], Arguments[1], MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    ::LocalFree(Arguments);
    return 0;
}

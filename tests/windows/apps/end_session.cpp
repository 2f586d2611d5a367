// Ends the session for one program as the system does at a log-off: every top-level window of
// the process that owns the window titled TITLE, hidden ones too, is asked (WM_QUERYENDSESSION),
// then told (WM_ENDSESSION with TRUE); once the last one has answered, the system ends the
// process, and so does this unless --leave-running is given.
//   end_session.exe TITLE [--leave-running]
// Prints "asked N agreed M", "told N", then "terminated" or "left running"; status 0, or 1 where
// no such window or process is found.
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {
struct TProcessWindows {
    DWORD Process;
    std::vector<HWND> Windows;
};

BOOL CALLBACK CollectWindow(HWND Window, LPARAM Found) {
    auto* Wanted = reinterpret_cast<TProcessWindows*>(Found);
    DWORD Owner = 0;
    GetWindowThreadProcessId(Window, &Owner);
    if (Owner == Wanted->Process) Wanted->Windows.push_back(Window);
    return TRUE;
}

// Generous: a save on a slow disk is let finish before the answer.
constexpr UINT AnswerTimeoutMs = 60000;

LRESULT Ask(HWND Window, UINT Message, WPARAM WParam) {
    DWORD_PTR Answer = 0;
    if (!SendMessageTimeoutW(Window, Message, WParam, ENDSESSION_LOGOFF, SMTO_NORMAL, AnswerTimeoutMs, &Answer)) return -1;
    return static_cast<LRESULT>(Answer);
}
}  // namespace

int wmain(int Argc, wchar_t** Argv) {
    if (Argc < 2) return 2;
    const bool LeaveRunning = Argc > 2 && std::wcscmp(Argv[2], L"--leave-running") == 0;
    const HWND Main = FindWindowW(nullptr, Argv[1]);
    if (!Main) {
        std::puts("no window");
        return 1;
    }
    TProcessWindows Found{0, {}};
    GetWindowThreadProcessId(Main, &Found.Process);
    EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&Found));
    // Opened before it is told, so that its end cannot be missed.
    const HANDLE Process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, Found.Process);
    if (!Process) {
        std::puts("no process");
        return 1;
    }

    int Agreed = 0;
    for (const HWND Window : Found.Windows)
        if (Ask(Window, WM_QUERYENDSESSION, 0) == TRUE) ++Agreed;
    std::printf("asked %zu agreed %d\n", Found.Windows.size(), Agreed);
    for (const HWND Window : Found.Windows) Ask(Window, WM_ENDSESSION, TRUE);
    std::printf("told %zu\n", Found.Windows.size());
    if (LeaveRunning) {
        std::puts("left running");
    } else {
        TerminateProcess(Process, 1);
        WaitForSingleObject(Process, 10000);
        std::puts("terminated");
    }
    std::fflush(stdout);
    CloseHandle(Process);
    return 0;
}

// Mouse events as Windows sends them to the form's window; boxes answered by clicking OK on
// the message box the loop opens.
#include "SurfaceInput.h"

#include <windows.h>

#include <chrono>
#include "EventLoop.h"
#include "Utf16.h"
#include "Win32Form.h"

namespace surface {

namespace {
HWND SurfaceOf(platform::TForm& Form) { return platform::Win32FormOf(Form)->Handle(); }

UINT MessageOf(TMouse Kind, platform::TMouseButton Button) {
    static constexpr UINT Press[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT Again[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static constexpr UINT Release[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    switch (Kind) {
        case TMouse::Press: return Press[Button];
        case TMouse::SecondPressOfDoubleClick: return Again[Button];
        case TMouse::Release: return Release[Button];
        case TMouse::Move: return WM_MOUSEMOVE;
    }
    return WM_NULL;
}

WPARAM KeyOf(platform::TMouseButton Button) {
    static constexpr WPARAM Keys[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    return Keys[Button];
}

// The boxes seen so far. A thread timer's callback carries no data of its own, so the one
// answering in progress is reached through here.
std::vector<std::string>* Answered = nullptr;

BOOL CALLBACK AnswerIfBox(HWND Window, LPARAM) {
    wchar_t Class[16] = {};
    GetClassNameW(Window, Class, 16);
    if (std::wstring(Class) != L"#32770" || !IsWindowVisible(Window)) return TRUE;
    wchar_t Text[1024] = {};
    GetDlgItemTextW(Window, 0xFFFF, Text, 1024);   // a message box's text
    Answered->push_back(platform::Narrow(Text));
    PostMessageW(Window, WM_COMMAND, IDOK, 0);
    return FALSE;
}

void CALLBACK LookForBox(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), AnswerIfBox, 0); }
}  // namespace

void Send(platform::TForm& Form, TMouse Kind, TAt At, platform::TMouseButton Button, bool Held) {
    SendMessageW(SurfaceOf(Form), MessageOf(Kind, Button), Held ? KeyOf(Button) : 0, MAKELPARAM(At.X, At.Y));
}

void Leave(platform::TForm& Form) { SendMessageW(SurfaceOf(Form), WM_MOUSELEAVE, 0, 0); }

std::vector<std::string> AnswerErrorBoxes() {
    std::vector<std::string> Texts;
    Answered = &Texts;
    const UINT_PTR Timer = SetTimer(nullptr, 0, 5, LookForBox);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!platform::Application->PendingErrors().empty() && std::chrono::steady_clock::now() < Deadline) {
        platform::EventLoop().ProcessPending();
        Sleep(1);
    }
    KillTimer(nullptr, Timer);
    Answered = nullptr;
    return Texts;
}

}  // namespace surface

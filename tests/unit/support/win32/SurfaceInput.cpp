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

struct TWin32Key {
    WPARAM Code;
    bool Shift, Extended;
};

TWin32Key Win32Key(TKey Key) {
    switch (Key) {
        case TKey::Tab: return {VK_TAB, false, false};
        case TKey::ShiftTab: return {VK_TAB, true, false};
        case TKey::Space: return {VK_SPACE, false, false};
        case TKey::Return: return {VK_RETURN, false, false};
        case TKey::KeypadEnter: return {VK_RETURN, false, true};
        case TKey::LetterA: return {'A', false, false};
        case TKey::Escape: return {VK_ESCAPE, false, false};
    }
    return {0, false, false};
}

void CALLBACK LookForBox(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), AnswerIfBox, 0); }
}  // namespace

void Send(platform::TForm& Form, TMouse Kind, TAt At, platform::TMouseButton Button, bool Held) {
    SendMessageW(SurfaceOf(Form), MessageOf(Kind, Button), Held ? KeyOf(Button) : 0, MAKELPARAM(At.X, At.Y));
}

void Leave(platform::TForm& Form) { SendMessageW(SurfaceOf(Form), WM_MOUSELEAVE, 0, 0); }

// Posted, as the system queues a key: the loop's own handling of Tab sees it. Shift is held in
// the thread's key state meanwhile, where GetKeyState reads it.
namespace {
// Right after a form is shown the window manager may still be handing the X focus round:
// Wine then reports no focus for a moment, and it comes back by itself.
HWND FocusOnceSettled() {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    HWND Focus = GetFocus();
    while (!Focus && std::chrono::steady_clock::now() < Deadline) {
        platform::EventLoop().ProcessPending();
        Sleep(5);
        Focus = GetFocus();
    }
    return Focus;
}
}  // namespace

bool PressKey(TKey Key, bool Repeat) {
    const HWND Target = FocusOnceSettled();
    if (!Target) return false;
    const TWin32Key Pressed = Win32Key(Key);
    BYTE Keys[256] = {};
    GetKeyboardState(Keys);
    const BYTE ShiftBefore = Keys[VK_SHIFT];
    if (Pressed.Shift) Keys[VK_SHIFT] |= 0x80;
    SetKeyboardState(Keys);
    const UINT Scan = MapVirtualKeyW(static_cast<UINT>(Pressed.Code), MAPVK_VK_TO_VSC);
    LPARAM Down = 1 | (static_cast<LPARAM>(Scan) << 16);
    if (Pressed.Extended) Down |= LPARAM(1) << 24;
    if (Repeat) Down |= LPARAM(1) << 30;
    PostMessageW(Target, WM_KEYDOWN, Pressed.Code, Down);
    PostMessageW(Target, WM_KEYUP, Pressed.Code, Down | (LPARAM(1) << 30) | (LPARAM(1) << 31));
    platform::EventLoop().ProcessPending();
    Keys[VK_SHIFT] = ShiftBefore;
    SetKeyboardState(Keys);
    return true;
}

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

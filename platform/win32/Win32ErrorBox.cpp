#include "Win32ErrorBox.h"

#include <algorithm>
#include "Utf16.h"

namespace platform {

namespace {
// The text's control in a system message box.
constexpr int TextControlId = 0xFFFF;

// The box being opened on this thread, told its window by the creation hook.
thread_local HHOOK Hook = nullptr;
thread_local TWin32ErrorBox* Opening = nullptr;

RECT BoundsInParent(HWND Window) {
    RECT Bounds;
    GetWindowRect(Window, &Bounds);
    MapWindowPoints(HWND_DESKTOP, GetParent(Window), reinterpret_cast<POINT*>(&Bounds), 2);
    return Bounds;
}
}  // namespace

LRESULT CALLBACK TWin32ErrorBox::WatchCreation(int Code, WPARAM WParam, LPARAM LParam) {
    if (Code == HCBT_ACTIVATE && Opening && !Opening->FBox) {
        Opening->FBox = reinterpret_cast<HWND>(WParam);
        // Before it shows: its text breaks inside a word too long for a line.
        Opening->Fit(Opening->FText);
    }
    return CallNextHookEx(Hook, Code, WParam, LParam);
}

void TWin32ErrorBox::Show(const std::string& Title, const std::string& Text) {
    FBox = nullptr;
    FText = Widen(Text);
    Opening = this;
    Hook = SetWindowsHookExW(WH_CBT, &WatchCreation, nullptr, GetCurrentThreadId());
    // Owned by the active window of the program, which it disables while it is open.
    HWND Owner = GetActiveWindow();
    MessageBoxW(Owner, FText.c_str(), Widen(Title).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    if (Hook) UnhookWindowsHookEx(Hook);
    Hook = nullptr;
    Opening = nullptr;
    FBox = nullptr;
}

// The box made its size for the first text: the new one is measured at the text's width (a
// word too long for it breaks inside), and the box, its text and the button grow by the
// difference.
void TWin32ErrorBox::SetText(const std::string& Text) {
    FText = Widen(Text);
    if (FBox) Fit(FText);
}

void TWin32ErrorBox::Fit(const std::wstring& Wide) {
    HWND Label = GetDlgItem(FBox, TextControlId);
    HWND Button = GetDlgItem(FBox, IDOK);
    if (!Label) return;
    // Drawn as a multi-line edit draws: a word wider than the line breaks where the line ends.
    SetWindowLongPtrW(Label, GWL_STYLE, GetWindowLongPtrW(Label, GWL_STYLE) | SS_EDITCONTROL);
    const RECT Was = BoundsInParent(Label);
    HDC DC = GetDC(Label);
    HGDIOBJ Old = SelectObject(DC, reinterpret_cast<HFONT>(SendMessageW(Label, WM_GETFONT, 0, 0)));
    RECT Needed{0, 0, std::max<LONG>(Was.right - Was.left, 1), 0};
    DrawTextW(DC, Wide.c_str(), static_cast<int>(Wide.size()), &Needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(DC, Old);
    ReleaseDC(Label, DC);
    const int Grow = std::max<int>(0, (Needed.bottom - Needed.top) - (Was.bottom - Was.top));
    SetWindowTextW(Label, Wide.c_str());
    if (Grow == 0) return;
    SetWindowPos(Label, nullptr, 0, 0, Was.right - Was.left, Was.bottom - Was.top + Grow, SWP_NOMOVE | SWP_NOZORDER);
    if (Button) {
        const RECT At = BoundsInParent(Button);
        SetWindowPos(Button, nullptr, At.left, At.top + Grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    RECT Frame;
    GetWindowRect(FBox, &Frame);
    SetWindowPos(FBox, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top + Grow, SWP_NOMOVE | SWP_NOZORDER);
}

}  // namespace platform

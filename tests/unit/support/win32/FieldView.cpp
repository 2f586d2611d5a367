// The Win32 windows of windowed controls: EDIT, BUTTON and the up-down control.
#include "FieldView.h"

#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <cwchar>

#include "EventLoop.h"
#include "Utf16.h"
#include "Win32Form.h"
#include "Win32NativeControls.h"

namespace field {

namespace {
// Reads and drives the Win32 windows behind windowed controls, reached through their native
// handles. Input is sent as the messages the controls get from the system, so the window procedure
// has run when SendMessageW returns. Where a key or click may leave more messages queued, the
// event loop is then run once for what is pending.
HWND WindowOf(platform::TControl& Control) { return platform::NativeHandleOf(Control); }

LOGFONTW FontOf(platform::TControl& Control) {
    LOGFONTW Font{};
    const auto Handle = reinterpret_cast<HFONT>(SendMessageW(WindowOf(Control), WM_GETFONT, 0, 0));
    // WM_GETFONT gives null for a control that draws with the system font, so that stock font is
    // described instead.
    GetObjectW(Handle ? static_cast<HGDIOBJ>(Handle) : GetStockObject(SYSTEM_FONT), sizeof Font, &Font);
    return Font;
}

// A press and a release at the middle of the arrow's half, as the mouse gives them.
void ClickAt(HWND Window, int X, int Y) {
    // wParam tells which buttons are down once the event is done: the left one for the press, none
    // for the release.
    SendMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    SendMessageW(Window, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    platform::EventLoop().ProcessPending();
}
}  // namespace

platform::TRect Bounds(platform::TControl& Control) {
    RECT Area{};
    GetWindowRect(WindowOf(Control), &Area);
    // The rectangle is mapped from the screen to the parent as two points, its top left and bottom
    // right corners.
    MapWindowPoints(nullptr, GetParent(WindowOf(Control)), reinterpret_cast<POINT*>(&Area), 2);
    return {Area.left, Area.top, Area.right, Area.bottom};
}

bool OnClientArea(platform::TControl& Control, platform::TForm& Form) {
    return GetParent(WindowOf(Control)) == platform::Win32FormOf(Form)->Handle();
}

bool Shown(platform::TControl& Control) { return IsWindowVisible(WindowOf(Control)) != FALSE; }
bool Enabled(platform::TControl& Control) { return IsWindowEnabled(WindowOf(Control)) != FALSE; }
// A negative lfHeight is the em height, so -16 gives 16; a positive one would be a cell height and
// come out negative here.
int FontHeight(platform::TControl& Control) { return -FontOf(Control).lfHeight; }
// FW_BOLD is 700, so a semibold font of 600 does not count.
bool FontBold(platform::TControl& Control) { return FontOf(Control).lfWeight >= FW_BOLD; }

std::string Caption(platform::TControl& Control) {
    wchar_t Text[512] = {};
    GetWindowTextW(WindowOf(Control), Text, 512);
    return platform::Narrow(Text);
}

// The windows' order among their siblings is the focus order the form follows.
bool FollowedBy(platform::TControl& Control, platform::TControl& Next) {
    return GetWindow(WindowOf(Control), GW_HWNDNEXT) == WindowOf(Next);
}

void Type(platform::TControl& Edit, const std::string& Text) {
    for (const wchar_t Letter : platform::Widen(Text)) SendMessageW(WindowOf(Edit), WM_CHAR, Letter, 1);
}

void Key(platform::TControl& Edit, TEditKey Key) {
    if (Key == TEditKey::Backspace) {
        // An edit deletes on the backspace character, not on the key going down, so no WM_KEYDOWN
        // is needed.
        SendMessageW(WindowOf(Edit), WM_CHAR, VK_BACK, 1);
        return;
    }
    const WPARAM Code = Key == TEditKey::Up ? VK_UP : VK_DOWN;
    // Bit 24 marks an extended key, which the arrow keys beside the keypad are; the low 1 is the
    // repeat count.
    SendMessageW(WindowOf(Edit), WM_KEYDOWN, Code, 1 | (LPARAM(1) << 24));
    // Bits 30 and 31 say that the key was down before and is now being released.
    SendMessageW(WindowOf(Edit), WM_KEYUP, Code, 1 | (LPARAM(1) << 24) | (LPARAM(3) << 30));
    platform::EventLoop().ProcessPending();
}

void Undo(platform::TControl& Edit) { SendMessageW(WindowOf(Edit), EM_UNDO, 0, 0); }

// Equal ends select nothing and put the caret there, which covers Length 0.
void Select(platform::TControl& Edit, int Start, int Length) { SendMessageW(WindowOf(Edit), EM_SETSEL, Start, Start + Length); }

int Cursor(platform::TControl& Edit) {
    DWORD Start = 0, End = 0;
    SendMessageW(WindowOf(Edit), EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    // With a selection this is its far end, whichever side the caret is on; without one, both ends
    // are the caret.
    return static_cast<int>(End);
}

std::string Text(platform::TControl& Edit) {
    wchar_t Text[1024] = {};
    GetWindowTextW(WindowOf(Edit), Text, 1024);
    return platform::Narrow(Text);
}

// Ctrl+V reaches an edit as WM_PASTE, as Shift+Insert and the context menu's Paste do.
void Paste(platform::TControl& Edit, const std::string& Clipboard) {
    const std::wstring Wide = platform::Widen(Clipboard);
    if (OpenClipboard(WindowOf(Edit))) {
        EmptyClipboard();
        // The clipboard takes movable memory only, and the text must end in a null character,
        // hence the extra element.
        if (HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, (Wide.size() + 1) * sizeof(wchar_t))) {
            std::memcpy(GlobalLock(Memory), Wide.c_str(), (Wide.size() + 1) * sizeof(wchar_t));
            GlobalUnlock(Memory);
            // Once SetClipboardData succeeds the system owns the memory, so it is freed here only
            // on failure.
            if (!SetClipboardData(CF_UNICODETEXT, Memory)) GlobalFree(Memory);
        }
        CloseClipboard();
    }
    SendMessageW(WindowOf(Edit), WM_PASTE, 0, 0);
}

// The common controls' up-down: both arrows in one window, repeating while held.
bool ArrowsRepeat(platform::TControl& UpDown) {
    wchar_t Class[64] = {};
    GetClassNameW(WindowOf(UpDown), Class, 64);
    // Repeating is part of what this window class does, so the class name, compared without regard
    // to case, settles the answer.
    return _wcsicmp(Class, UPDOWN_CLASSW) == 0;
}

void ClickArrow(platform::TControl& UpDown, bool Up) {
    RECT Area{};
    GetClientRect(WindowOf(UpDown), &Area);
    // A client rectangle starts at 0, 0, so right and bottom are its size. With a height of 20 the
    // click lands at 5 for up and at 15 for down, the middle of each half.
    ClickAt(WindowOf(UpDown), Area.right / 2, Up ? Area.bottom / 4 : Area.bottom * 3 / 4);
}

}  // namespace field

/*
 * Wraps the system's EDIT control in two ways. Changes and colour requests arrive from the parent
 * window through Command and Colours, while pastes and key presses are caught by a subclass
 * procedure before EDIT sees them.
 */
#include "Win32Edit.h"

#include <commctrl.h>

namespace platform {

namespace {
constexpr UINT_PTR SubclassId = 1;

HWND MakeEdit() {
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 0, 0,
                           TWin32Control::ParkingWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Covers 0x00 to 0x1F, so tabs too, and 0x7F to 0x9F; the no-break space at 0xA0 is kept.
bool IsControlCharacter(wchar_t C) { return C < 0x20 || (C >= 0x7F && C < 0xA0); }

std::wstring ClipboardText(HWND Owner) {
    std::wstring Text;
    if (!OpenClipboard(Owner)) return Text;
    if (HANDLE Data = GetClipboardData(CF_UNICODETEXT))
        if (const auto* Chars = static_cast<const wchar_t*>(GlobalLock(Data))) {
            // Copied while the lock holds, since the memory belongs to the clipboard.
            Text = Chars;
            GlobalUnlock(Data);
        }
    CloseClipboard();
    return Text;
}
}  // namespace

// "ab", a tab, "c", a line break and "d" give "abc"; text that begins with a line break gives an
// empty string.
std::wstring SingleLine(const std::wstring& Text) {
    std::wstring Kept;
    for (const wchar_t C : Text) {
        if (C == L'\r' || C == L'\n') break;
        if (!IsControlCharacter(C)) Kept += C;
    }
    return Kept;
}

TWin32Edit::TWin32Edit() : TWin32Control(MakeEdit()), FBackground(CreateSolidBrush(RGB(255, 255, 255))) {
    SetWindowSubclass(FWindow, &Subclass, SubclassId, reinterpret_cast<DWORD_PTR>(this));
}

TWin32Edit::~TWin32Edit() {
    // Done before the base class destroys the window, so that its last messages do not reach an
    // object already half gone.
    RemoveWindowSubclass(FWindow, &Subclass, SubclassId);
    DeleteObject(FBackground);
}

bool TWin32Edit::Command(WORD Code) {
    if (Code != EN_CHANGE) return false;
    std::string Now = Text();
    if (Now == FReported) return true;
    // Stored before the handler runs: if the handler sets the same text again, the nested
    // EN_CHANGE finds it already reported and stops there.
    FReported = std::move(Now);
    if (FOnChange) FOnChange();
    return true;
}

HBRUSH TWin32Edit::Colours(HDC DC) {
    SetTextColor(DC, FTextColour);
    // Matches the brush, so the cells behind the letters blend with the rest of the field.
    SetBkColor(DC, RGB(255, 255, 255));
    return FBackground;
}

void TWin32Edit::Paste() {
    const std::wstring Kept = SingleLine(ClipboardText(FWindow));
    // TRUE lets the user undo the paste.
    SendMessageW(FWindow, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Kept.c_str()));
}

LRESULT CALLBACK TWin32Edit::Subclass(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Data) {
    auto* Edit = reinterpret_cast<TWin32Edit*>(Data);
    // Ctrl+V and Shift+Insert come here too. Typed control characters the field drops itself.
    if (Message == WM_PASTE) {
        Edit->Paste();
        return 0;
    }
    // With no handler, or when it returns false, the key goes on to EDIT.
    if (Message == WM_KEYDOWN && Edit->FOnKey && Edit->FOnKey(WParam)) return 0;
    return DefSubclassProc(Window, Message, WParam, LParam);
}

}  // namespace platform

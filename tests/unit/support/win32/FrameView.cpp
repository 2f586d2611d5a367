// A form's Win32 window, its menu and the client area the system gives it.
#include "FrameView.h"

#include <windows.h>

#include "Utf16.h"
#include "Win32Form.h"
#include "Win32NativeControls.h"

namespace frame {

namespace {
// Reads a form's Win32 window through its handle: title, icon and styles, the menu bar and the
// client area on the screen. Commands and closing are sent as the messages the system would use,
// so the form's own window procedure handles them before the call returns. MenuBar and Choose both
// address the menu by position.
HWND WindowOf(platform::TForm& Form) { return platform::Win32FormOf(Form)->Handle(); }

platform::TRect AsTRect(const RECT& Area) { return {Area.left, Area.top, Area.right, Area.bottom}; }

// Captions longer than 255 characters are cut to fit the buffer.
std::string MenuCaption(HMENU Menu, int Index) {
    wchar_t Text[256] = {};
    GetMenuStringW(Menu, static_cast<UINT>(Index), Text, 256, MF_BYPOSITION);
    return platform::Narrow(Text);
}
}  // namespace

std::string Title(platform::TForm& Form) {
    wchar_t Text[512] = {};
    GetWindowTextW(WindowOf(Form), Text, 512);
    return platform::Narrow(Text);
}

bool HasIcon(platform::TForm& Form) {
    // WM_GETICON answers with icons set on the window itself; one that comes only from the window
    // class is not looked up here.
    return SendMessageW(WindowOf(Form), WM_GETICON, ICON_BIG, 0) != 0 || SendMessageW(WindowOf(Form), WM_GETICON, ICON_SMALL, 0) != 0;
}

TButtons Buttons(platform::TForm& Form) {
    const LONG_PTR Style = GetWindowLongPtrW(WindowOf(Form), GWL_STYLE);
    // FALSE asks for the window's current system menu; TRUE would reset it to the default and lose
    // a greyed Close.
    const HMENU System = GetSystemMenu(WindowOf(Form), FALSE);
    // For a missing item GetMenuState returns all bits set, so a menu without Close counts as
    // disabled too.
    const bool CloseEnabled = System && !(GetMenuState(System, SC_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    return {(Style & WS_SYSMENU) != 0, (Style & WS_SYSMENU) != 0 && CloseEnabled, (Style & WS_MINIMIZEBOX) != 0,
            (Style & WS_MAXIMIZEBOX) != 0};
}

platform::TRect ClientArea(platform::TForm& Form) {
    RECT Client{};
    GetClientRect(WindowOf(Form), &Client);
    MapWindowPoints(WindowOf(Form), nullptr, reinterpret_cast<POINT*>(&Client), 2);
    return AsTRect(Client);
}

platform::TRect MenuBarArea(platform::TForm& Form) {
    MENUBARINFO Info{};
    Info.cbSize = sizeof Info;
    // A window without a menu bar gives an empty rectangle.
    if (!GetMenuBarInfo(WindowOf(Form), OBJID_MENU, 0, &Info)) return {};
    return AsTRect(Info.rcBar);
}

void Resize(platform::TForm& Form, int Width, int Height) {
    // SWP_NOMOVE makes the 0, 0 position ignored; the size is that of the whole window, frame
    // included.
    SetWindowPos(WindowOf(Form), nullptr, 0, 0, Width, Height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// By default the system command becomes a WM_CLOSE, which the form can still refuse.
void CloseByFrame(platform::TForm& Form) { SendMessageW(WindowOf(Form), WM_SYSCOMMAND, SC_CLOSE, 0); }

bool Shown(platform::TForm& Form) { return IsWindowVisible(WindowOf(Form)) != FALSE; }

std::vector<TEntry> MenuBar(platform::TForm& Form) {
    std::vector<TEntry> Entries;
    const HMENU Bar = GetMenu(WindowOf(Form));
    // GetMenu gives null for a form without a menu, and the list then stays empty.
    for (int Index = 0; Bar && Index < GetMenuItemCount(Bar); ++Index) {
        const HMENU Sub = GetSubMenu(Bar, Index);
        TEntry Entry{MenuCaption(Bar, Index), Sub != nullptr, {}};
        for (int Item = 0; Sub && Item < GetMenuItemCount(Sub); ++Item) Entry.Items.push_back(MenuCaption(Sub, Item));
        Entries.push_back(Entry);
    }
    return Entries;
}

// As the system tells the window a command was chosen.
void Choose(platform::TForm& Form, int Entry, int Item) {
    const HMENU Bar = GetMenu(WindowOf(Form));
    // An entry that opens a menu has no command number of its own, so Item -1 fits only an entry
    // whose Opens is false.
    const UINT Command = Item >= 0 ? GetMenuItemID(GetSubMenu(Bar, Entry), Item) : GetMenuItemID(Bar, Entry);
    // A zero high word and a zero lParam mark the command as coming from a menu, not from a
    // control.
    SendMessageW(WindowOf(Form), WM_COMMAND, MAKEWPARAM(Command, 0), 0);
}

// BM_CLICK makes the button go through a press and a release, after which it notifies its parent.
void Click(platform::TControl& Button) { SendMessageW(platform::NativeHandleOf(Button), BM_CLICK, 0, 0); }

}  // namespace frame

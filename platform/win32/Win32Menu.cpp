/*
 * Turns a tree of menu items into a Win32 menu and runs the handler behind a chosen entry. Build
 * walks the tree through Add, which gives a plain entry the next id and stores its handler at the
 * matching index. Command turns such an id back into the index.
 */
#include "Win32Menu.h"

#include "Utf16.h"

namespace platform {

namespace {
// Below the dialog manager's IDOK and IDCANCEL, which a box may send its owner.
constexpr WORD FirstCommand = 100;
}  // namespace

// "R&D" becomes "R&&D", which the menu draws as "R&D".
std::wstring MenuText(const std::string& Caption) {
    std::wstring Text;
    for (const wchar_t C : Widen(Caption)) {
        if (C == L'&') Text += L'&';
        Text += C;
    }
    return Text;
}

TWin32MenuBar::~TWin32MenuBar() {
    if (FMenu) DestroyMenu(FMenu);
}

HMENU TWin32MenuBar::Build(const std::vector<TWin32MenuItem>& Entries) {
    if (FMenu) DestroyMenu(FMenu);
    FCommands.clear();
    FMenu = CreateMenu();
    for (const TWin32MenuItem& Entry : Entries) Add(FMenu, Entry);
    return FMenu;
}

void TWin32MenuBar::Add(HMENU Menu, const TWin32MenuItem& Item) {
    if (Item.Caption == "-" && Item.Items.empty()) {
        AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
        return;
    }
    const std::wstring Text = MenuText(Item.Caption);
    if (!Item.Items.empty()) {
        HMENU Sub = CreatePopupMenu();
        for (const TWin32MenuItem& Child : Item.Items) Add(Sub, Child);
        AppendMenuW(Menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(Sub), Text.c_str());
        return;
    }
    // Taken before the push, so the id names the slot filled next: with two handlers stored, this
    // entry gets 102 and index 2.
    const WORD Id = static_cast<WORD>(FirstCommand + FCommands.size());
    FCommands.push_back(Item.OnClick);
    AppendMenuW(Menu, MF_STRING, Id, Text.c_str());
}

bool TWin32MenuBar::Command(WORD Id) const {
    if (Id < FirstCommand || static_cast<size_t>(Id - FirstCommand) >= FCommands.size()) return false;
    // A copy: the command may rebuild the menu.
    const std::function<void()> Call = FCommands[Id - FirstCommand];
    if (Call) Call();
    return true;
}

}  // namespace platform

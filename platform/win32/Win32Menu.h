#pragma once
// A form's menu as a real Win32 menu bar: the system's own keyboard handling (Alt, F10, the
// arrows, Return, Escape, the access keys) comes with it.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct TWin32MenuItem {
    // "-" is a separator.
    std::string Caption;
    // Run when the item is chosen; an item with Items opens them instead.
    std::function<void()> OnClick;
    std::vector<TWin32MenuItem> Items;
};

class TWin32MenuBar {
public:
    TWin32MenuBar() = default;
    ~TWin32MenuBar();
    TWin32MenuBar(const TWin32MenuBar&) = delete;
    TWin32MenuBar& operator=(const TWin32MenuBar&) = delete;

    // Builds the bar's entries anew; the earlier bar is freed once no window shows it.
    HMENU Build(const std::vector<TWin32MenuItem>& Entries);
    HMENU Handle() const { return FMenu; }
    // WM_COMMAND from the menu: runs the item's OnClick. False for an id that is not ours.
    bool Command(WORD Id) const;

private:
    void Add(HMENU Menu, const TWin32MenuItem& Item);

    HMENU FMenu = nullptr;
    std::vector<std::function<void()>> FCommands;
};

// A caption as a menu shows it: "&" stands for itself, not for an access key.
std::wstring MenuText(const std::string& Caption);

}  // namespace platform

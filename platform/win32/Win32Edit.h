#pragma once
// A one-line field: the system's EDIT, black on white whatever the desktop's colours.
#include <functional>
#include <string>
#include "Win32Control.h"

namespace platform {

class TWin32Edit : public TWin32Control {
public:
    TWin32Edit();
    ~TWin32Edit() override;

    // After every change of the text, by the user or the program; setting the text it already
    // has is no change (EDIT reports one all the same, a spinner's binding among them).
    void SetOnChange(std::function<void()> Handler) { FOnChange = std::move(Handler); }
    // A key pressed in the field goes here first; true keeps it from the field (a spinner's
    // Page Up and Page Down).
    void SetOnKey(std::function<bool(WPARAM Key)> Handler) { FOnKey = std::move(Handler); }

    // The text's colour; the field's background stays white.
    void SetTextColour(COLORREF Colour) { FTextColour = Colour; InvalidateRect(FWindow, nullptr, TRUE); }

    bool Command(WORD Code) override;
    HBRUSH Colours(HDC DC) override;

private:
    static LRESULT CALLBACK Subclass(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR Id, DWORD_PTR Data);
    void Paste();

    std::function<void()> FOnChange;
    std::string FReported;   // the text as the last change left it
    std::function<bool(WPARAM)> FOnKey;
    HBRUSH FBackground;
    COLORREF FTextColour = RGB(0, 0, 0);
};

// What a paste into a one-line field keeps: the text before its first line break, without
// control characters.
std::wstring SingleLine(const std::wstring& Text);

}  // namespace platform

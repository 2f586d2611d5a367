#pragma once
// The modal error box on the system's MessageBoxW: the error icon, one OK button, the
// program's title. Its text may grow while it is open (more failures came meanwhile).
#include <windows.h>
#include <string>

namespace platform {

class TWin32ErrorBox {
public:
    // Opens the box and returns once it is dismissed; the thread's timers and posted calls go
    // on in its loop.
    void Show(const std::string& Title, const std::string& Text);
    // The text of the box on screen, which grows to fit it.
    void SetText(const std::string& Text);
    bool Open() const { return FBox != nullptr; }

private:
    static LRESULT CALLBACK WatchCreation(int Code, WPARAM WParam, LPARAM LParam);
    void Fit(const std::wstring& Text);

    HWND FBox = nullptr;
    std::wstring FText;
};

}  // namespace platform

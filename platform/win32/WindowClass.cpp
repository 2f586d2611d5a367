#include "WindowClass.h"

namespace platform {

void RegisterWindowClass(const wchar_t* Name, WNDPROC Procedure, UINT Style, HCURSOR Cursor) {
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpszClassName = Name;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.lpfnWndProc = Procedure;
    Class.style = Style;
    Class.hCursor = Cursor;
    RegisterClassExW(&Class);   // fails only where the class is there already
}

}  // namespace platform

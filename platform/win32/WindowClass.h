#pragma once
// The program's own window classes, each registered at its first window.
#include <windows.h>

namespace platform {

// Registers Name with Procedure (and for the forms, their style and cursor); a name already
// registered stays as it is.
void RegisterWindowClass(const wchar_t* Name, WNDPROC Procedure, UINT Style = 0, HCURSOR Cursor = nullptr);

}  // namespace platform

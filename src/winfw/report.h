// Showing a failure, or one of the program's texts, in a message box captioned with
// the application name.
#pragma once

#include <windows.h>

#include "errors/failure.h"

namespace gorvane {

constexpr UINT kNoErrorMessageString = 61472;  // "无法获取错误信息。"

// Shows `text`; a style without an icon gets the one that suits its buttons. Owned by
// the window that is active over the main window. Returns the button pressed.
int AfxMessageBox(const char* text, UINT style);
int AfxMessageBox(UINT string_id, UINT style);

// Shows the failure's text (cut to 511 bytes), or else string `fallback` (61472 for 0).
int ReportFailure(const CException& failure, UINT style, UINT fallback);

// Tests: stands in for the system's MessageBoxA. Returns the one it replaces.
using MessageBoxFunction = int (*)(HWND owner, const char* text, const char* caption, UINT style);
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

}  // namespace gorvane

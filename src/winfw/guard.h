// The guard around every message handler: a failure that leaves a handler is shown
// to the user here, and the message gets a result, so the window goes on.
#pragma once

#include <windows.h>

#include "errors/failure.h"

namespace gorvane {

// What the guard does for a message whose handler failed.
struct GuardAnswer {
  bool may_report;  // false: never a box (window creation, painting)
  UINT fallback;    // string shown when the failure has no text
  LRESULT result;   // the message's result
  bool validate;    // mark the whole window painted
};
GuardAnswer GuardAnswerFor(UINT message, LPARAM lparam);

// The box style a failure is shown with; 0 for a quiet abort, which is never shown.
UINT ReportStyleFor(const CException& failure);

// Reports the failure as the two rules above say and gives the message's result.
LRESULT HandleFailedMessage(HWND window, UINT message, LPARAM lparam, const CException& failure);

}  // namespace gorvane

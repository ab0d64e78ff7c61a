#include "winfw/guard.h"

#include "winfw/report.h"

namespace gorvane {
namespace {

constexpr UINT kInternalErrorString = 61704;  // "内部应用程序出错。"
constexpr UINT kCommandFailedString = 61705;  // "命令失败。"

}  // namespace

GuardAnswer GuardAnswerFor(UINT message, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: return {false, 0, -1, false};
    case WM_PAINT: return {false, 0, 0, true};
    case WM_COMMAND:
      // A menu or accelerator command carries no control handle.
      return {true, lparam != 0 ? kInternalErrorString : kCommandFailedString, TRUE, false};
    default: return {true, kInternalErrorString, 0, false};
  }
}

UINT ReportStyleFor(const CException& failure) {
  if (dynamic_cast<const CUserException*>(&failure) != nullptr) return 0;
  if (dynamic_cast<const CMemoryException*>(&failure) != nullptr) {
    return MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
  }
  return MB_ICONSTOP;
}

LRESULT HandleFailedMessage(HWND window, UINT message, LPARAM lparam, const CException& failure) {
  GuardAnswer answer = GuardAnswerFor(message, lparam);
  if (answer.validate) ::ValidateRect(window, nullptr);
  UINT style = ReportStyleFor(failure);
  if (answer.may_report && style != 0) ReportFailure(failure, style, answer.fallback);
  return answer.result;
}

}  // namespace gorvane

#include "winfw/report.h"

#include "errors/string_table.h"
#include "winfw/win_app.h"
#include "winfw/window.h"

namespace gorvane {
namespace {

int SystemMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  return ::MessageBoxA(owner, text, caption, style);
}

MessageBoxFunction g_message_box = SystemMessageBox;

UINT WithDefaultIcon(UINT style) {
  if ((style & MB_ICONMASK) != 0) return style;
  switch (style & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL: return style | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL: return style | MB_ICONQUESTION;
    default: return style;
  }
}

HWND BoxOwner() {
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && ::IsWindow(main->m_hWnd)) return ::GetLastActivePopup(main->m_hWnd);
  return ::GetActiveWindow();
}

}  // namespace

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
  MessageBoxFunction previous = g_message_box;
  g_message_box = function != nullptr ? function : SystemMessageBox;
  return previous;
}

int AfxMessageBox(const char* text, UINT style) {
  return g_message_box(BoxOwner(), text, AfxGetAppName().c_str(), WithDefaultIcon(style));
}

int AfxMessageBox(UINT string_id, UINT style) { return AfxMessageBox(LoadProductString(string_id).c_str(), style); }

int ReportFailure(const CException& failure, UINT style, UINT fallback) {
  // A fixed buffer: a memory failure must be reportable when nothing can be allocated.
  char text[512];
  if (failure.GetErrorMessage(text, sizeof text)) return AfxMessageBox(text, style);
  return AfxMessageBox(fallback != 0 ? fallback : kNoErrorMessageString, style);
}

}  // namespace gorvane

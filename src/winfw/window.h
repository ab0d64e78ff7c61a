// A window of the program, by its handle: the few operations the dialogs use.
#pragma once

#include <windows.h>

#include "winfw/message_map.h"

namespace gorvane {

class CWnd : public CCmdTarget {
 public:
  HWND m_hWnd = nullptr;

  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void SetDlgItemText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  // Sends WM_SETFONT with redraw to one control.
  void SetItemFont(int id, HFONT font) {
    ::SendMessageA(GetDlgItem(id), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  void ShowItem(int id, int show) { ::ShowWindow(GetDlgItem(id), show); }
  // Gives a control styles beyond its template's; it is painted anew with them.
  void AddItemStyle(int id, DWORD style) {
    HWND item = GetDlgItem(id);
    ::SetWindowLongA(item, GWL_STYLE, ::GetWindowLongA(item, GWL_STYLE) | static_cast<LONG>(style));
    ::InvalidateRect(item, nullptr, TRUE);
  }
  // Paints now, without taking a message, what waits to be painted in the window and
  // its controls: for a long piece of work that takes no messages while it runs.
  void PaintNow() { ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }
};

}  // namespace gorvane

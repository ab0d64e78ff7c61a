// BeginPaint and EndPaint around one WM_PAINT.
#pragma once

#include <windows.h>

#include "errors/failure.h"

namespace gorvane {

class CPaintDC {
 public:
  // Throws CResourceException when the window gives no surface to paint on.
  explicit CPaintDC(HWND window) : m_hWnd(window), m_hDC(::BeginPaint(window, &m_ps)) {
    if (m_hDC == nullptr) AfxThrowResourceException();
  }
  ~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HWND m_hWnd;
  PAINTSTRUCT m_ps;
  HDC m_hDC;
};

}  // namespace gorvane

// A font owned by the dialog that shows it; deleted with the owner.
#pragma once

#include <windows.h>

namespace gorvane {

class CFont {
 public:
  CFont() = default;
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;
  ~CFont();

  // CreateFontA with these values and zero (the defaults) for everything else; false
  // when the system makes no font, which leaves this object empty.
  bool CreateFont(int height, int weight, BYTE charset, BYTE pitch_and_family, const char* face);
  void Attach(HFONT font);
  HFONT m_hObject = nullptr;
};

}  // namespace gorvane

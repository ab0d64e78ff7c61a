#include "winfw/font.h"

namespace gorvane {

CFont::~CFont() {
  if (m_hObject != nullptr) ::DeleteObject(m_hObject);
}

bool CFont::CreateFont(int height, int weight, BYTE charset, BYTE pitch_and_family, const char* face) {
  HFONT font = ::CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitch_and_family, face);
  if (font == nullptr) return false;
  Attach(font);
  return true;
}

void CFont::Attach(HFONT font) {
  if (m_hObject != nullptr) ::DeleteObject(m_hObject);
  m_hObject = font;
}

}  // namespace gorvane

#include "winfw/modal_script.h"

#include "winfw/report.h"

namespace gorvane::testing {
namespace {

struct Script {
  std::vector<Step> steps;
  std::size_t next = 0;
  int idle_ticks = 0;
  bool busy = false;
  CDialog* dialog = nullptr;
};
Script* g_script = nullptr;

constexpr int kIdleTicksBeforeGivingUp = 250;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Script* s = g_script;
  if (s == nullptr || s->busy) return;
  s->busy = true;
  if (s->next < s->steps.size()) {
    Step step = s->steps[s->next++];
    step();
  } else if (++s->idle_ticks == kIdleTicksBeforeGivingUp && s->dialog->m_hWnd != nullptr) {
    ::EndDialog(s->dialog->m_hWnd, -2);
  }
  s->busy = false;
}

std::vector<RecordedBox> g_boxes;

int RecordBox(HWND owner, const char* text, const char* caption, UINT style) {
  g_boxes.push_back({owner, text, caption, style});
  return IDOK;
}

}  // namespace

INT_PTR RunModal(CDialog& dialog, std::vector<Step> steps) {
  Script script;
  script.steps = std::move(steps);
  script.dialog = &dialog;
  Script* outer = g_script;
  g_script = &script;
  UINT_PTR timer = ::SetTimer(nullptr, 0, 15, Tick);
  INT_PTR result = dialog.DoModal();
  ::KillTimer(nullptr, timer);
  g_script = outer;
  return result;
}

BoxRecorder::BoxRecorder() {
  g_boxes.clear();
  SetMessageBoxFunction(RecordBox);
}
BoxRecorder::~BoxRecorder() { SetMessageBoxFunction(nullptr); }
const std::vector<RecordedBox>& BoxRecorder::boxes() const { return g_boxes; }

std::string ItemText(HWND dialog, int id) {
  char text[1024] = {};
  int n = ::GetDlgItemTextA(dialog, id, text, sizeof text);
  return std::string(text, n > 0 ? n : 0);
}

void PostClick(HWND dialog, int id) {
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

HWND ActivePopup(HWND main) { return ::GetLastActivePopup(main); }

std::string Gbk(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                static_cast<int>(wide.size()));
  std::string out(static_cast<std::size_t>(n) * 2, '\0');
  int m = ::WideCharToMultiByte(936, 0, wide.data(), n, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<std::size_t>(m));
  return out;
}

}  // namespace gorvane::testing

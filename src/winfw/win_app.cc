#include "winfw/win_app.h"

#include "errors/failure.h"
#include "errors/string_table.h"
#include "platform/path_separator.h"
#include "platform/text.h"
#include "winfw/guard.h"
#include "winfw/report.h"

namespace gorvane {
namespace {

CWinApp* g_app = nullptr;
constexpr unsigned kAppTitleString = 0xE000;

std::string ExecutableBaseName() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path, n);
  std::size_t slash = platform::FindLastByte(
      name, [](char c) { return c == '\\' || c == '/' || c == ':'; }, platform::PathLeadBytes());
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

CWinApp::CWinApp(const char* app_name) {
  g_app = this;
  platform::InstallSystemTexts();
  if (app_name != nullptr) m_strAppName = app_name;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }

const std::string& AfxGetAppName() {
  if (g_app != nullptr && !g_app->m_strAppName.empty()) return g_app->m_strAppName;
  static const std::string name = [] {
    std::string title = LoadProductString(kAppTitleString);
    return title.empty() ? ExecutableBaseName() : title;
  }();
  return name;
}

}  // namespace gorvane

// The program's entry point: everything happens inside the application's InitInstance.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  gorvane::CWinApp* app = gorvane::AfxGetApp();
  if (app == nullptr) return 0;
  try {
    // A dialog-based program lives inside InitInstance and answers FALSE, so no
    // message loop follows it.
    app->InitInstance();
  } catch (const gorvane::CException& e) {
    // Start-up itself raises nothing; should it ever, the user hears of it once.
    if (UINT style = gorvane::ReportStyleFor(e)) gorvane::ReportFailure(e, style, 0);
  }
  return app->ExitInstance();
}

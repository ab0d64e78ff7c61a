// Shows the main dialog with a folder chosen and its confirmation open on top, for
// screenshots: dialog_preview FOLDER. Runs until it is killed or answered.
#include <windows.h>

#include <cstring>

#include "ui/main_dialog.h"
#include "ui/resource_ids.h"
#include "winfw/win_app.h"

namespace {

gorvane::CGorvaneDlg* g_dialog = nullptr;

void CALLBACK ClickProcess(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  HWND main = g_dialog->m_hWnd;
  ::SetDlgItemTextA(main, IDC_STATUS, gorvane::g_szFolder);
  ::ShowWindow(::GetDlgItem(main, IDC_PROCESS), SW_SHOW);
  ::PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_PROCESS, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(main, IDC_PROCESS)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strlen(argv[1]) >= MAX_PATH) return 2;
  std::strcpy(gorvane::g_szFolder, argv[1]);
  gorvane::CWinApp app;
  gorvane::CGorvaneDlg dialog;
  g_dialog = &dialog;
  app.m_pMainWnd = &dialog;
  ::SetTimer(nullptr, 0, 300, ClickProcess);
  dialog.DoModal();
  return 0;
}

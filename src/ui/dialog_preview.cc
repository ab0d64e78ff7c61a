// Shows the main dialog with a folder chosen and its confirmation open on top, for
// screenshots: dialog_preview FOLDER [READY_FILE]. Creates READY_FILE once both are
// painted. Runs until it is killed or answered.
#include <windows.h>

#include <cstring>

#include "ui/main_dialog.h"
#include "ui/resource_ids.h"
#include "winfw/win_app.h"

namespace {

gorvane::CGorvaneDlg* g_dialog = nullptr;
const char* g_ready_file = nullptr;

// Waits, a tick at a time, for the confirmation to open.
void CALLBACK MarkReady(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND main = g_dialog->m_hWnd;
  HWND confirm = ::GetLastActivePopup(main);
  if (confirm == main || !::IsWindowVisible(confirm)) return;
  ::KillTimer(nullptr, timer);
  for (HWND w : {main, confirm}) ::RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  ::GdiFlush();
  HANDLE h = ::CreateFileA(g_ready_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
}

void CALLBACK ClickProcess(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  HWND main = g_dialog->m_hWnd;
  ::SetDlgItemTextA(main, IDC_STATUS, gorvane::g_szFolder);
  ::ShowWindow(::GetDlgItem(main, IDC_PROCESS), SW_SHOW);
  ::PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_PROCESS, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(main, IDC_PROCESS)));
  if (g_ready_file != nullptr) ::SetTimer(nullptr, 0, 100, MarkReady);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::strlen(argv[1]) >= MAX_PATH) return 2;
  // The folder is only shown, never walked: one that exists is refused, so that no
  // answer given to the confirmation by mistake can clean anything.
  if (::GetFileAttributesA(argv[1]) != INVALID_FILE_ATTRIBUTES) return 2;
  std::strcpy(gorvane::g_szFolder, argv[1]);
  if (argc == 3) g_ready_file = argv[2];
  gorvane::CWinApp app;
  gorvane::CGorvaneDlg dialog;
  g_dialog = &dialog;
  app.m_pMainWnd = &dialog;
  ::SetTimer(nullptr, 0, 300, ClickProcess);
  dialog.DoModal();
  return 0;
}

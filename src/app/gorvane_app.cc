// Compiled with -fexec-charset=GB18030: the literals below are code page 936 bytes.
#include "app/gorvane_app.h"

#include <windows.h>
#include <commctrl.h>

#include "ui/main_dialog.h"

namespace gorvane {
namespace {

constexpr UINT ID_HELP = 0xE146;

const MessageMapEntry kAppEntries[] = {
    OnCommandEntry(ID_HELP, &CWinApp::OnHelp),
};

}  // namespace

const MessageMap CGorvaneApp::kMessageMap{&CCmdTarget::kMessageMap, kAppEntries};

BOOL CGorvaneApp::InitInstance() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  SetRegistryKey("应用程序向导生成的本地应用程序");

  CGorvaneDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  return FALSE;
}

}  // namespace gorvane

gorvane::CGorvaneApp theApp;

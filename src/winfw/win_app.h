// The application object: one global instance starts the program through its
// InitInstance, which runs the main dialog; when it returns, the process ends.
#pragma once

#include <windows.h>

#include <string>

#include "winfw/message_map.h"

namespace gorvane {

class CWnd;

class CWinApp : public CCmdTarget {
 public:
  // A null name takes the application title string, or else the executable's name.
  explicit CWinApp(const char* app_name = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // FALSE ends the program at once, as a dialog-based program does when its dialog closes.
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // Records the key profile settings would live under; the program keeps none.
  void SetRegistryKey(const char* key) { m_strRegistryKey = key; }
  // F1: the program ships no help content, so the command does nothing.
  void OnHelp() {}

  CWnd* m_pMainWnd = nullptr;  // the window F1 and message-box ownership refer to
  std::string m_strAppName;
  std::string m_strRegistryKey;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The caption of every message box: the title string 0xE000 if the string table has
// one, else the executable's file name without folder and extension.
const std::string& AfxGetAppName();

}  // namespace gorvane

// Test support for the dialogs: a running main dialog with the application object
// around it, a folder browser that answers from a list, and a scratch folder that is
// also the current folder, outside which no test ever presses Process.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/main_dialog.h"
#include "winfw/modal_script.h"
#include "winfw/win_app.h"

namespace gorvane::testing {

// What the next folder-browser calls answer, in turn: a path is chosen, kCancel
// cancels, kNoPath chooses a folder that has no file-system path.
inline const std::string kCancel = "<cancel>";
inline const std::string kNoPath = "<no path>";

class DialogTest : public ::testing::Test {
 protected:
  DialogTest();
  ~DialogTest() override;

  // Runs the main dialog modally with the steps; gives DoModal's result.
  INT_PTR Run(std::vector<Step> steps) { return RunModal(dialog_, std::move(steps)); }
  HWND main() const { return dialog_.m_hWnd; }
  bool Visible(int id) const { return ::IsWindowVisible(::GetDlgItem(main(), id)) != FALSE; }
  // A step that presses Open, which answers with `choice`.
  Step Open(const std::string& choice);
  // A step that presses Process, once the folder a run would walk is known to lie in
  // the scratch folder; else the test fails and the button stays unpressed.
  Step ClickProcess();
  // Sends a key to the window that has the focus, through the dialog's own loop.
  static void PostKey(UINT key);

  // A new empty folder in the scratch folder.
  std::string MakeFolder(const std::string& name);
  // Whether the folder a run would walk (the chosen one; with none, the current one)
  // is the scratch folder or lies in it.
  bool RunStaysInScratch() const;
  static void WriteFile(const std::string& path, const std::string& bytes);
  static std::string ReadFile(const std::string& path);
  static bool Exists(const std::string& path);

  static PIDLIST_ABSOLUTE AnswerBrowse(BROWSEINFOA* info);

  CWinApp app_;
  CGorvaneDlg dialog_;
  std::vector<std::string> browse_answers_;
  std::vector<BROWSEINFOA> browse_calls_;
  std::string scratch_;  // a new folder in the temporary folder, removed at the end
  std::string previous_directory_;
};

}  // namespace gorvane::testing

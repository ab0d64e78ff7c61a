// Test support: drives real modal dialogs. The steps run one per timer tick inside
// whichever modal loop is current, so a step may post a click that opens a nested
// dialog and the next step can answer it. Message boxes are recorded, not shown.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "winfw/dialog.h"

namespace gorvane::testing {

using Step = std::function<void()>;

// Runs dialog.DoModal() while the steps run; gives DoModal's result. A dialog still
// open a while after the last step is ended with -2.
INT_PTR RunModal(CDialog& dialog, std::vector<Step> steps);

struct RecordedBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};

// Records every message box while it lives; each box answers IDOK.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;
  const std::vector<RecordedBox>& boxes() const;
};

// The window text of a control, as the ANSI program reads it.
std::string ItemText(HWND dialog, int id);
// Posts a click on a button, as the user's mouse would send it.
void PostClick(HWND dialog, int id);
// The topmost enabled window owned by `main` (a nested dialog), or `main` itself.
HWND ActivePopup(HWND main);
// UTF-8 to code page 936 bytes.
std::string Gbk(const std::string& utf8);

}  // namespace gorvane::testing

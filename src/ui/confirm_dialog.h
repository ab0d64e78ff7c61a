// The confirmation before a run: shows the folder that will be walked.
#pragma once

#include "winfw/dialog.h"
#include "winfw/font.h"

namespace gorvane {

class CGorvaneTrueDlg : public CDialog {
 public:
  explicit CGorvaneTrueDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  CFont m_font;  // the folder path's font
};

}  // namespace gorvane

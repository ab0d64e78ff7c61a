#include "ui/confirm_dialog.h"

#include "ui/main_dialog.h"
#include "ui/resource_ids.h"
#include "ui/ui_texts.h"

namespace gorvane {

CGorvaneTrueDlg::CGorvaneTrueDlg(CWnd* parent) : CDialog(IDD_CONFIRM_DIALOG, parent) {}

BOOL CGorvaneTrueDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // A path too long for its line keeps its drive and its last folder.
  AddItemStyle(IDC_FOLDER_PATH, SS_PATHELLIPSIS);
  SetDlgItemText(IDC_FOLDER_PATH, g_szFolder);
  // Without the font the path shows in the default font.
  m_font.CreateFont(16, FW_NORMAL, DEFAULT_CHARSET, FF_SWISS | DEFAULT_PITCH, kTitleFontFace);
  SetItemFont(IDC_FOLDER_PATH, m_font.m_hObject);
  return TRUE;  // the focus goes to "确定"
}

}  // namespace gorvane

// Modal dialogs built from templates in the program's resources, with message maps,
// data exchange and the failure guard around every handler.
#pragma once

#include <windows.h>

#include "winfw/message_map.h"
#include "winfw/window.h"

namespace gorvane {

class CDialog;

// One pass of data exchange between a dialog's controls and its members.
struct CDataExchange {
  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;  // TRUE: controls to members
};

// Exchanges a two-state check box with a flag (0 or 1). A missing control throws
// CNotSupportedException.
void DDX_Check(CDataExchange* pDX, int id, int& value);

class CDialog : public CWnd {
 public:
  // `parent` null: the application's main window owns the dialog (unless it is it).
  explicit CDialog(UINT template_id, CWnd* parent = nullptr) : m_nIDTemplate(template_id), m_pParentWnd(parent) {}

  // Runs the dialog until it ends; IDOK, IDCANCEL, or -1 when it could not be created.
  INT_PTR DoModal();
  void EndDialog(INT_PTR result) { ::EndDialog(m_hWnd, result); }

  // Reports its own failures (no box for a quiet abort) and then gives FALSE.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  virtual BOOL OnInitDialog();  // loads the controls from the members
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK();      // saves the controls, then ends with IDOK
  virtual void OnCancel();  // ends with IDCANCEL

  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMap kMessageMap;

 protected:
  // The default handling: the system's dialog procedure answers the message.
  void Default() { m_bDefault = true; }
  void OnPaint() { Default(); }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Dispatches one message; false leaves it to the system.
  bool OnWndMsg(UINT message, WPARAM wparam, LRESULT* result);
  bool OnCommand(WPARAM wparam);
  void CenterOnOwner();

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  bool m_bDefault = false;
};

}  // namespace gorvane

#include "winfw/dialog.h"

#include <new>

#include "errors/failure.h"
#include "winfw/guard.h"
#include "winfw/report.h"
#include "winfw/win_app.h"

namespace gorvane {
namespace {

constexpr UINT kInternalErrorString = 61704;
constexpr UINT ID_HELP = 0xE146;

const MessageMapEntry kDialogEntries[] = {
    OnCommandEntry(IDOK, &CDialog::OnOK),
    OnCommandEntry(IDCANCEL, &CDialog::OnCancel),
};

// A failure of no kind of ours (anything else thrown): shown with the fallback text.
class CUnknownFailure : public CException {
 public:
  bool GetErrorMessage(char* buffer, std::size_t size) const override {
    if (size > 0) buffer[0] = '\0';
    return false;
  }
};

// The messages whose result a dialog procedure returns itself instead of through
// DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return true;
    default: return false;
  }
}

}  // namespace

const MessageMap CDialog::kMessageMap{&CCmdTarget::kMessageMap, kDialogEntries};

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  HWND control = pDX->m_pDlgWnd->GetDlgItem(id);
  if (control == nullptr) AfxThrowNotSupportedException();
  if (pDX->m_bSaveAndValidate) {
    value = ::SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  } else {
    ::SendMessageA(control, BM_SETCHECK, value != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

INT_PTR CDialog::DoModal() {
  HWND owner = nullptr;
  if (m_pParentWnd != nullptr) {
    owner = m_pParentWnd->m_hWnd;
  } else if (CWnd* main = AfxGetMainWnd(); main != nullptr && main != this && ::IsWindow(main->m_hWnd)) {
    owner = main->m_hWnd;
  }
  INT_PTR result = ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_nIDTemplate), owner, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  // The window is gone: it can no longer be the main window.
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  return result;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx{this, bSaveAndValidate};
  try {
    DoDataExchange(&dx);
    return TRUE;
  } catch (const CUserException&) {
    return FALSE;
  } catch (const CException& failure) {
    ReportFailure(failure, MB_ICONEXCLAMATION, kInternalErrorString);
  } catch (const std::bad_alloc&) {
    ReportFailure(CMemoryException(), MB_ICONEXCLAMATION, kInternalErrorString);
  }
  return FALSE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Our templates sit at 0,0 without an alignment style: centred over the owner, or on
// the screen's work area when there is none.
void CDialog::CenterOnOwner() {
  RECT area;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner == nullptr || !::IsWindowVisible(owner) || ::IsIconic(owner)) {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  } else {
    ::GetWindowRect(owner, &area);
  }
  RECT self;
  ::GetWindowRect(m_hWnd, &self);
  int width = self.right - self.left;
  int height = self.bottom - self.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CDialog::OnCommand(WPARAM wparam) {
  UINT id = LOWORD(wparam);
  UINT code = HIWORD(wparam);
  if (OnCmdMsg(id, code)) return true;
  // Commands the dialog does not handle go on to the application (F1's ID_HELP).
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(id, code);
}

bool CDialog::OnWndMsg(UINT message, WPARAM wparam, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG: {
      BOOL default_focus = OnInitDialog();
      CenterOnOwner();
      if (default_focus) {
        // The first tab stop gets the focus the way Tab gives it, which also makes a
        // push button the one Enter presses (a plain SetFocus, as some systems do, would not).
        if (HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE)) {
          ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
        }
      }
      *result = FALSE;  // the focus is set
      return true;
    }
    case WM_COMMAND: *result = TRUE; return OnCommand(wparam);
    case WM_HELP:
      *result = TRUE;
      OnCommand(ID_HELP);
      return true;
    default: break;
  }
  const MessageMapEntry* entry = FindEntry(message, 0, 0);
  if (entry == nullptr) return false;
  // Handlers can run nested message loops; each message keeps its own answer.
  bool saved_default = m_bDefault;
  m_bDefault = false;
  if (entry->cursor_handler != nullptr) {
    *result = reinterpret_cast<LRESULT>((this->*(entry->cursor_handler))());
  } else {
    (this->*(entry->handler))();
    *result = 0;
  }
  bool handled = !m_bDefault;
  m_bDefault = saved_default;
  return handled;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CDialog* self;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CDialog*>(lparam);
    self->m_hWnd = window;
    ::SetWindowLongPtrA(window, DWLP_USER, lparam);
  } else {
    self = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
  }
  if (self == nullptr) return FALSE;

  LRESULT result = 0;
  bool handled;
  // Nothing may unwind through the system's dialog code: every failure ends here.
  try {
    handled = self->OnWndMsg(message, wparam, &result);
  } catch (const CException& failure) {
    result = HandleFailedMessage(window, message, lparam, failure);
    handled = true;
  } catch (const std::bad_alloc&) {
    result = HandleFailedMessage(window, message, lparam, CMemoryException());
    handled = true;
  } catch (...) {
    result = HandleFailedMessage(window, message, lparam, CUnknownFailure());
    handled = true;
  }
  if (!handled) return FALSE;
  if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
  ::SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace gorvane

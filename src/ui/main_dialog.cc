#include "ui/main_dialog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <thread>

#include "platform/file.h"
#include "ui/confirm_dialog.h"
#include "ui/resource_ids.h"
#include "ui/shown_paths.h"
#include "ui/ui_texts.h"
#include "winfw/paint_dc.h"

namespace gorvane {

char g_szFolder[MAX_PATH];

namespace {

PIDLIST_ABSOLUTE SystemFolderBrowser(BROWSEINFOA* info) { return ::SHBrowseForFolderA(info); }

// Files prepared at once while earlier ones are flushed and replaced. Most of a small
// file's time is spent waiting on the disk, not on a processor: two at the least, so
// that one machine's core still has a file to work on while another waits, and no
// more than eight, past which they only wait on the same disk and hold more files open.
unsigned RunJobs() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

// The banner is kept in the program only with every byte inverted.
template <std::size_t N>
constexpr std::array<unsigned char, N> Complemented(const char (&text)[N]) {
  std::array<unsigned char, N> out{};
  for (std::size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<unsigned char>(~text[i]);
  return out;
}
constexpr auto kStoredBanner = Complemented("Gorvane v1.0.1");
static_assert(kStoredBanner.size() == 15, "the banner is 14 bytes and a zero");

const MessageMapEntry kMainDialogEntries[] = {
    OnMessageEntry(WM_PAINT, &CGorvaneDlg::OnPaint),
    OnCursorEntry(WM_QUERYDRAGICON, &CGorvaneDlg::OnQueryDragIcon),
    OnNotifyEntry(BN_CLICKED, IDC_OPEN, &CGorvaneDlg::OnOpenFolder),
    OnNotifyEntry(BN_CLICKED, IDC_PROCESS, &CGorvaneDlg::OnProcess),
};

// Puts the dialog back to "ready" however a run ends, failures included.
class RunningState {
 public:
  explicit RunningState(CGorvaneDlg* dialog) : dialog_(dialog) {
    dialog_->ShowItem(IDC_PROCESS, SW_HIDE);
    dialog_->SetDlgItemText(IDC_STATUS, kBusyText);
    // The run takes no messages: the busy text and the ground under the button would
    // wait for the end of the run to be painted.
    dialog_->PaintNow();
  }
  ~RunningState() {
    dialog_->ShowItem(IDC_PROCESS, SW_SHOW);
    dialog_->SetDlgItemText(IDC_STATUS, g_szFolder);
  }
  RunningState(const RunningState&) = delete;
  RunningState& operator=(const RunningState&) = delete;

 private:
  CGorvaneDlg* dialog_;
};

}  // namespace

const MessageMap CGorvaneDlg::kMessageMap{&CDialog::kMessageMap, kMainDialogEntries};
CGorvaneDlg::FolderBrowser CGorvaneDlg::s_browseForFolder = SystemFolderBrowser;

CGorvaneDlg::CGorvaneDlg(CWnd* parent)
    : CDialog(IDD_MAIN_DIALOG, parent),
      m_hIcon(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

void CGorvaneDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, IDC_INCLUDE_HEADERS, m_bIncludeHeaders);
  DDX_Check(pDX, IDC_DELETE_ARCHIVES, m_bDeleteArchives);
  DDX_Check(pDX, IDC_BLOCK_COMMENTS, m_bBlockComments);
  DDX_Check(pDX, IDC_BLANK_LINES, m_bBlankLines);
  DDX_Check(pDX, IDC_EXTRA_SPACES, m_bExtraSpaces);
  DDX_Check(pDX, IDC_NO_WRAP, m_bNoWrap);
}

BOOL CGorvaneDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // A path too long for the status line keeps its drive and its last folder.
  AddItemStyle(IDC_STATUS, SS_PATHELLIPSIS);
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  // Without the font the title simply shows in the system font.
  m_font.CreateFont(20, FW_NORMAL, DEFAULT_CHARSET, FF_SWISS | DEFAULT_PITCH, kTitleFontFace);
  SetItemFont(IDC_TITLE, m_font.m_hObject);

  char banner[100] = {};
  std::memcpy(banner, kStoredBanner.data(), kStoredBanner.size());
  for (char* p = banner; *p != '\0'; ++p) *p = static_cast<char>(~*p);
  SetDlgItemText(IDC_BANNER, banner);
  return TRUE;
}

void CGorvaneDlg::OnPaint() {
  if (!::IsIconic(m_hWnd)) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(m_hWnd);
  ::SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
  int icon_width = ::GetSystemMetrics(SM_CXICON);
  int icon_height = ::GetSystemMetrics(SM_CYICON);
  RECT rect;
  ::GetClientRect(m_hWnd, &rect);
  int x = (rect.right - rect.left - icon_width + 1) / 2;
  int y = (rect.bottom - rect.top - icon_height + 1) / 2;
  ::DrawIcon(dc.m_hDC, x, y, m_hIcon);
}

HCURSOR CGorvaneDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CGorvaneDlg::OnOpenFolder() {
  BROWSEINFOA info = {};
  info.hwndOwner = m_hWnd;
  info.pszDisplayName = g_szFolder;
  info.lpszTitle = kBrowseTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  PIDLIST_ABSOLUTE item = s_browseForFolder(&info);
  if (item == nullptr) return;  // cancelled: nothing changes

  // The browser left the display name in g_szFolder; the full path replaces it.
  if (!::SHGetPathFromIDListA(item, g_szFolder)) g_szFolder[0] = '\0';
  // The shell allocator's Free, which cannot fail, so the screen always follows g_szFolder.
  ::CoTaskMemFree(item);

  SetDlgItemText(IDC_STATUS, g_szFolder);
  ShowItem(IDC_PROCESS, SW_SHOW);
}

void CGorvaneDlg::OnProcess() {
  if (g_szFolder[0] == '\0') {
    // No folder to walk (the last choice had no file-system path): ask for one again.
    SetDlgItemText(IDC_STATUS, kInstructionText);
    return;
  }
  CGorvaneTrueDlg confirm;
  if (confirm.DoModal() != IDOK) return;
  // The run uses the boxes as the user sees them now.
  if (!UpdateData(TRUE)) return;

  WalkSettings settings;
  settings.clean.ansi_codepage = platform::SystemAnsiCodePage();
  // The walk tells its steps and ends at the first failure as one file at a time would.
  settings.jobs = RunJobs();
  RunningState running(this);
  ProcessShownFolder(g_szFolder, *this, settings, m_pWalkObserver);
}

}  // namespace gorvane

// The main dialog: options, the folder to clean, and the Open and Process commands.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include "cleaner/clean_options.h"
#include "walk/process_folder.h"
#include "winfw/dialog.h"
#include "winfw/font.h"

namespace gorvane {

// The folder chosen last (ANSI, zero-terminated); empty until one is chosen.
extern char g_szFolder[MAX_PATH];

class CGorvaneDlg : public CDialog, public CleanOptions {
 public:
  explicit CGorvaneDlg(CWnd* parent = nullptr);

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnOpenFolder();
  // Confirms the folder, then cleans its tree while the status line says so.
  void OnProcess();

  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMap kMessageMap;

  // Tests: stands in for SHBrowseForFolderA.
  using FolderBrowser = PIDLIST_ABSOLUTE (*)(BROWSEINFOA* info);
  static FolderBrowser s_browseForFolder;
  // Tests: told of every step of the walk (may be null).
  WalkObserver* m_pWalkObserver = nullptr;

  HICON m_hIcon;
  CFont m_font;  // the title's font
};

}  // namespace gorvane

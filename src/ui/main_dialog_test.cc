#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "ui/dialog_fixture.h"
#include "ui/resource_ids.h"

namespace gorvane::testing {
namespace {

const char kInstruction[] = "请先打开操作文件夹，默认包含子目录，对 *.C 和 *.CPP 文件操作，删除行注释。";
const int kCheckBoxes[] = {IDC_INCLUDE_HEADERS, IDC_DELETE_ARCHIVES, IDC_BLOCK_COMMENTS,
                           IDC_BLANK_LINES,     IDC_EXTRA_SPACES,    IDC_NO_WRAP};

using MainDialog = DialogTest;

std::string ClassOf(HWND window) {
  char name[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

LOGFONTA FontOf(HWND window) {
  LOGFONTA font = {};
  HFONT handle = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  ::GetObjectA(handle, sizeof font, &font);
  return font;
}

// The tab stops from Open on, until the cycle comes back to it.
std::vector<int> TabOrder(HWND dialog) {
  std::vector<int> order;
  HWND first = ::GetDlgItem(dialog, IDC_OPEN);
  HWND at = first;
  do {
    order.push_back(::GetDlgCtrlID(at));
    at = ::GetNextDlgTabItem(dialog, at, FALSE);
  } while (at != first && order.size() < 20);
  return order;
}

TEST_F(MainDialog, ShowsItsControlsWithTheirClassesAndTexts) {
  struct Row {
    int id;
    const char* cls;
    const char* text;  // UTF-8; the dialog shows it in code page 936
  } rows[] = {
      {IDC_OPEN, "Button", "打开"},
      {IDC_INCLUDE_HEADERS, "Button", "包括 *.H 和 *.HPP 文件"},
      {IDC_DELETE_ARCHIVES, "Button", "删除 *.RAR 和 *.BAK 文件"},
      {IDC_BLOCK_COMMENTS, "Button", "删除块注释"},
      {IDC_BLANK_LINES, "Button", "删除空行"},
      {IDC_EXTRA_SPACES, "Button", "删除多空格和制表符"},
      {IDC_NO_WRAP, "Button", "不换行"},
      {IDC_PROCESS, "Button", "处理"},
      {IDCANCEL, "Button", "退出"},
      {IDC_TITLE, "Static", "C 程序源代码注释删除"},
      {IDC_STATUS, "Static", kInstruction},
      {IDC_BANNER, "Static", "Gorvane v1.0.1"},
  };
  ASSERT_EQ(::GetACP(), 936u);
  Run({[&] {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.id);
      EXPECT_EQ(ClassOf(::GetDlgItem(main(), row.id)), row.cls);
      EXPECT_EQ(ItemText(main(), row.id), Gbk(row.text));
    }
    char caption[64] = {};
    ::GetWindowTextA(main(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Gorvane");
    dialog_.EndDialog(IDCANCEL);
  }});
}

TEST_F(MainDialog, TabVisitsOpenTheBoxesProcessOnceShownAndExit) {
  std::string folder = MakeFolder("tabs");
  std::vector<int> before, after;
  Run({[&] { before = TabOrder(main()); }, Open(folder),
       [&] {
         after = TabOrder(main());
         dialog_.EndDialog(IDCANCEL);
       }});
  EXPECT_EQ(before, (std::vector<int>{1002, 1007, 1008, 1012, 1009, 1010, 1011, 2}));
  EXPECT_EQ(after, (std::vector<int>{1002, 1007, 1008, 1012, 1009, 1010, 1011, 1003, 2}));
}

TEST_F(MainDialog, OpensWithProcessHiddenBoxesClearFocusOnOpenTheTitleFontAndAPathLine) {
  Run({[&] {
    EXPECT_FALSE(Visible(IDC_PROCESS));
    for (int id : kCheckBoxes) EXPECT_EQ(::IsDlgButtonChecked(main(), id), BST_UNCHECKED) << id;
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(main(), IDC_OPEN));
    LOGFONTA title = FontOf(::GetDlgItem(main(), IDC_TITLE));
    EXPECT_EQ(title.lfHeight, 20);
    EXPECT_EQ(title.lfWeight, FW_NORMAL);
    EXPECT_EQ(title.lfPitchAndFamily, FF_SWISS | DEFAULT_PITCH);
    EXPECT_EQ(std::string(title.lfFaceName), Gbk("黑体"));
    HFONT title_font = reinterpret_cast<HFONT>(::SendDlgItemMessageA(main(), IDC_TITLE, WM_GETFONT, 0, 0));
    for (int id : {IDC_STATUS, IDC_BANNER, IDC_OPEN, IDC_INCLUDE_HEADERS}) {
      EXPECT_NE(reinterpret_cast<HFONT>(::SendDlgItemMessageA(main(), id, WM_GETFONT, 0, 0)), title_font) << id;
    }
    LRESULT icon = ::SendMessageA(main(), WM_GETICON, ICON_BIG, 0);
    EXPECT_NE(icon, 0);
    EXPECT_EQ(::SendMessageA(main(), WM_QUERYDRAGICON, 0, 0), icon);
    EXPECT_TRUE(g_szFolder[0] == '\0');
    // The status line cuts a long path in the middle; the banner is left as it is.
    EXPECT_EQ(::GetWindowLongA(::GetDlgItem(main(), IDC_STATUS), GWL_STYLE), 0x50028200);
    EXPECT_EQ(::GetWindowLongA(::GetDlgItem(main(), IDC_BANNER), GWL_STYLE), 0x50020200);
    dialog_.EndDialog(IDCANCEL);
  }});
}

TEST_F(MainDialog, OpenShowsTheChosenFolderAndACancelChangesNothing) {
  std::string first = MakeFolder("first"), second = MakeFolder("second");
  struct Seen {
    std::string status, folder;
    bool process;
  };
  std::vector<Seen> seen;
  HWND shown = nullptr;
  auto look = [&] {
    shown = main();
    seen.push_back({ItemText(main(), IDC_STATUS), g_szFolder, Visible(IDC_PROCESS)});
  };
  Run({Open(kCancel), look, Open(first), look, Open(kCancel), look, Open(second), look,
       [&] { dialog_.EndDialog(IDCANCEL); }});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].status, Gbk(kInstruction));
  EXPECT_EQ(seen[0].folder, "");
  EXPECT_FALSE(seen[0].process);
  for (int i : {1, 2}) {
    EXPECT_EQ(seen[i].status, first);
    EXPECT_EQ(seen[i].folder, first);
    EXPECT_TRUE(seen[i].process);
  }
  EXPECT_EQ(seen[3].status, second);
  EXPECT_EQ(seen[3].folder, second);
  EXPECT_TRUE(seen[3].process);

  ASSERT_EQ(browse_calls_.size(), 4u);
  const BROWSEINFOA& info = browse_calls_[0];
  EXPECT_EQ(info.hwndOwner, shown);
  EXPECT_EQ(info.pidlRoot, nullptr);
  EXPECT_EQ(info.pszDisplayName, g_szFolder);
  EXPECT_EQ(std::string(info.lpszTitle), Gbk("选择文件夹"));
  EXPECT_EQ(info.ulFlags, static_cast<UINT>(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT));
  EXPECT_EQ(info.lpfn, nullptr);
}

TEST_F(MainDialog, EnterOnACheckBoxSavesTheBoxesAndEndsTheProgram) {
  INT_PTR result = Run({[&] {
    ::SendDlgItemMessageA(main(), IDC_DELETE_ARCHIVES, BM_CLICK, 0, 0);
    ::SetFocus(::GetDlgItem(main(), IDC_DELETE_ARCHIVES));
    PostKey(VK_RETURN);
  }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog_.m_bDeleteArchives, 1);
  EXPECT_EQ(dialog_.m_bIncludeHeaders, 0);
}

TEST_F(MainDialog, EnterOnOpenPressesItAndEscapeEnds) {
  INT_PTR result = Run({[&] {
                          browse_answers_.push_back(kCancel);
                          PostKey(VK_RETURN);  // the focus starts on Open
                        },
                        [&] { PostKey(VK_ESCAPE); }});
  EXPECT_EQ(browse_calls_.size(), 1u);
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
}  // namespace gorvane::testing

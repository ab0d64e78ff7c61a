#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"
#include "platform/wide_path.h"
#include "ui/dialog_fixture.h"
#include "ui/resource_ids.h"
#include "walk/process_folder.h"
#include "winfw/win_app.h"

namespace gorvane::testing {
namespace {

const char kCommented[] = "int a; // note\r\n";
const char kCleaned[] = "int a; \r\n";  // the blank before a comment stays unless asked

// Looks at the main dialog each time the walk reaches a folder.
class Watcher : public WalkObserver {
 public:
  explicit Watcher(HWND* main) : main_(main) {}
  void OnFolder(const std::string&) override {
    status = ItemText(*main_, IDC_STATUS);
    process_visible = ::IsWindowVisible(::GetDlgItem(*main_, IDC_PROCESS)) != FALSE;
    // The run takes no messages, so whatever waits to be painted now stays unpainted.
    painted = painted && !::GetUpdateRect(*main_, nullptr, FALSE) &&
              !::GetUpdateRect(::GetDlgItem(*main_, IDC_STATUS), nullptr, FALSE);
    ++folders;
  }
  std::string status;
  bool process_visible = true;
  bool painted = true;
  int folders = 0;

 private:
  HWND* main_;
};

class Process : public DialogTest {
 protected:
  Process() {
    dialog_.m_pWalkObserver = &watcher_;
    root_ = MakeFolder(Gbk("源代码"));  // a path in code page 936 all the way through
    ::CreateDirectoryA((root_ + "\\sub").c_str(), nullptr);
    WriteFile(root_ + "\\a.c", kCommented);
    WriteFile(root_ + "\\sub\\b.CPP", kCommented);
    WriteFile(root_ + "\\c.h", kCommented);
    WriteFile(root_ + "\\old.bak", "x");
    WriteFile(root_ + "\\notes.txt", kCommented);
  }
  // The step after ClickProcess finds the confirmation dialog.
  Step AtConfirmation(std::function<void(HWND)> answer) {
    return [this, answer] {
      HWND confirm = ActivePopup(main());
      ASSERT_NE(confirm, main()) << "no confirmation dialog";
      answer(confirm);
    };
  }
  Step End() {
    return [this] { dialog_.EndDialog(IDCANCEL); };
  }
  bool Untouched() const { return ReadFile(root_ + "\\a.c") == kCommented && Exists(root_ + "\\old.bak"); }

  Watcher watcher_{&dialog_.m_hWnd};
  std::string root_;
};

TEST_F(Process, CancelOrEscapeInTheConfirmationTouchesNothing) {
  std::string status;
  bool process_visible = false;
  Run({Open(root_), ClickProcess(), AtConfirmation([&](HWND confirm) { PostClick(confirm, IDCANCEL); }), ClickProcess(),
       AtConfirmation([&](HWND) { PostKey(VK_ESCAPE); }),
       [&] {
         status = ItemText(main(), IDC_STATUS);
         process_visible = Visible(IDC_PROCESS);
       },
       End()});
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(watcher_.folders, 0);
  EXPECT_EQ(status, root_);
  EXPECT_TRUE(process_visible);
}

// The guard of every test here: a folder outside the test's scratch folder (a slip in
// a test, or a browser confirmed on its first choice) fails the test unpressed.
TEST_F(Process, IsNeverPressedForAFolderOutsideTheTestsScratchFolder) {
  const std::string outside = scratch_ + "-outside";
  ASSERT_TRUE(::CreateDirectoryA(outside.c_str(), nullptr)) << outside;
  WriteFile(outside + "\\a.c", kCommented);
  bool confirmation = false;
  auto cancel_any_confirmation = [&] {
    HWND popup = ActivePopup(main());
    confirmation = popup != main();
    if (confirmation) PostClick(popup, IDCANCEL);
  };
  EXPECT_NONFATAL_FAILURE(Run({Open(outside), ClickProcess(), cancel_any_confirmation, End()}), "outside the scratch");
  EXPECT_FALSE(confirmation);
  EXPECT_EQ(watcher_.folders, 0);
  EXPECT_EQ(ReadFile(outside + "\\a.c"), kCommented);
  ::DeleteFileA((outside + "\\a.c").c_str());
  ::RemoveDirectoryA(outside.c_str());
}

TEST_F(Process, TheConfirmationShowsTheFolderInItsFontCutInTheMiddleWithTheFocusOnOk) {
  std::string path, face;
  LONG height = 0, style = 0;
  HWND focus = nullptr, ok = nullptr;
  Run({Open(root_), ClickProcess(), AtConfirmation([&](HWND confirm) {
         path = ItemText(confirm, IDC_FOLDER_PATH);
         style = ::GetWindowLongA(::GetDlgItem(confirm, IDC_FOLDER_PATH), GWL_STYLE);
         LOGFONTA font = {};
         ::GetObjectA(reinterpret_cast<HFONT>(::SendDlgItemMessageA(confirm, IDC_FOLDER_PATH, WM_GETFONT, 0, 0)),
                      sizeof font, &font);
         height = font.lfHeight;
         face = font.lfFaceName;
         focus = ::GetFocus();
         ok = ::GetDlgItem(confirm, IDOK);
         PostClick(confirm, IDCANCEL);
       }),
       End()});
  EXPECT_EQ(path, root_);
  EXPECT_EQ(style, 0x50028200) << "a long path is cut in the middle";
  EXPECT_EQ(height, 16);
  EXPECT_EQ(face, Gbk("黑体"));
  EXPECT_EQ(focus, ok);
}

// Boxes ticked after the dialog opened count for the run at once: headers are
// cleaned and archives deleted in the very first run.
TEST_F(Process, EnterConfirmsAndTheRunCleansTheTreeWithTheBoxesAsShown) {
  BoxRecorder boxes;
  std::string status_after;
  bool process_after = false;
  Run({[&] {
         ::CheckDlgButton(main(), IDC_INCLUDE_HEADERS, BST_CHECKED);
         ::CheckDlgButton(main(), IDC_DELETE_ARCHIVES, BST_CHECKED);
       },
       Open(root_), ClickProcess(), AtConfirmation([&](HWND) { PostKey(VK_RETURN); }),
       [&] {
         status_after = ItemText(main(), IDC_STATUS);
         process_after = Visible(IDC_PROCESS);
       },
       End()});
  EXPECT_GE(watcher_.folders, 1);
  EXPECT_EQ(watcher_.status, Gbk("请等待‥‥‥ 正在处理中"));
  EXPECT_FALSE(watcher_.process_visible);
  EXPECT_TRUE(watcher_.painted);
  EXPECT_EQ(status_after, root_);
  EXPECT_TRUE(process_after);
  EXPECT_TRUE(boxes.boxes().empty());

  EXPECT_EQ(ReadFile(root_ + "\\a.c"), kCleaned);
  EXPECT_EQ(ReadFile(root_ + "\\sub\\b.CPP"), kCleaned);
  EXPECT_EQ(ReadFile(root_ + "\\c.h"), kCleaned);
  EXPECT_FALSE(Exists(root_ + "\\old.bak"));
  EXPECT_EQ(ReadFile(root_ + "\\notes.txt"), kCommented);
}

TEST_F(Process, UnticksBeforeTheRunCountToo) {
  // The flag is left set while the box shows clear, as after an earlier refresh.
  Run({[&] { dialog_.m_bIncludeHeaders = 1; }, Open(root_), ClickProcess(),
       AtConfirmation([&](HWND confirm) { PostClick(confirm, IDOK); }), End()});
  EXPECT_EQ(ReadFile(root_ + "\\c.h"), kCommented);
  EXPECT_EQ(ReadFile(root_ + "\\a.c"), kCleaned);
  EXPECT_TRUE(Exists(root_ + "\\old.bak"));
}

// A folder without a file-system path leaves g_szFolder empty: Process walks nothing
// and asks for a folder again.
TEST_F(Process, WithNoFolderWalksNothingAndShowsTheInstructionAgain) {
  BoxRecorder boxes;
  std::string status_chosen, status_after;
  HWND popup = nullptr, shown = nullptr;
  Run({Open(kNoPath), [&] { status_chosen = ItemText(main(), IDC_STATUS); }, ClickProcess(),
       [&] {
         popup = ActivePopup(main());
         shown = main();
         status_after = ItemText(main(), IDC_STATUS);
       },
       End()});
  EXPECT_EQ(status_chosen, "");
  EXPECT_EQ(popup, shown) << "no confirmation for nothing";
  EXPECT_EQ(status_after, Gbk("请先打开操作文件夹，默认包含子目录，对 *.C 和 *.CPP 文件操作，删除行注释。"));
  EXPECT_EQ(watcher_.folders, 0);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Process, AReadOnlyFileEndsTheRunWithOneBoxAndTheDialogStaysUsable) {
  std::string locked = root_ + "\\a.c";
  ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  BoxRecorder boxes;
  std::string status_after;
  bool process_after = false;
  std::size_t boxes_after_first = 0;
  HWND shown = nullptr;
  Run({Open(root_), ClickProcess(), AtConfirmation([&](HWND confirm) { PostClick(confirm, IDOK); }),
       [&] {
         status_after = ItemText(main(), IDC_STATUS);
         process_after = Visible(IDC_PROCESS);
         boxes_after_first = boxes.boxes().size();
         shown = main();
         ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
       },
       ClickProcess(), AtConfirmation([&](HWND confirm) { PostClick(confirm, IDOK); }), End()});
  ASSERT_EQ(boxes_after_first, 1u);
  const RecordedBox& box = boxes.boxes()[0];
  EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(box.caption, AfxGetAppName());
  EXPECT_EQ(box.owner, shown);
  EXPECT_EQ(box.text, Gbk("对 ") + locked + Gbk(" 的访问被拒绝。"));
  EXPECT_EQ(status_after, root_);
  EXPECT_TRUE(process_after);
  // The second run, with the file writable again, goes through.
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(ReadFile(locked), kCleaned);
}

// Files are prepared several at a time, yet a failure still ends the run where one
// file at a time would: the files before it in walk order are cleaned, those after it
// are as they were, though some were read and written out already, and none of their
// temporaries is left.
TEST_F(Process, AFailureInTheMiddleOfAFolderLeavesEverythingAfterItUntouched) {
  const std::string folder = root_ + "\\many";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  for (int i = 0; i < 60; ++i) WriteFile(folder + "\\f" + std::to_string(i) + ".c", kCommented);
  // The folder's entries as the walk lists them.
  auto listed = [&folder] {
    std::vector<std::string> paths;
    WIN32_FIND_DATAA found;
    HANDLE listing = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return paths;
    do {
      if (found.cFileName[0] != '.') paths.push_back(folder + "\\" + found.cFileName);
    } while (::FindNextFileA(listing, &found));
    ::FindClose(listing);
    return paths;
  };
  const std::vector<std::string> walk_order = listed();
  ASSERT_EQ(walk_order.size(), 60u);
  const std::size_t failing = walk_order.size() / 2;
  ::SetFileAttributesA(walk_order[failing].c_str(), FILE_ATTRIBUTE_READONLY);

  BoxRecorder boxes;
  Run({Open(root_), ClickProcess(), AtConfirmation([&](HWND confirm) { PostClick(confirm, IDOK); }), End()});
  ::SetFileAttributesA(walk_order[failing].c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, Gbk("对 ") + walk_order[failing] + Gbk(" 的访问被拒绝。"));
  for (std::size_t i = 0; i < walk_order.size(); ++i) {
    EXPECT_EQ(ReadFile(walk_order[i]), i < failing ? kCleaned : kCommented) << walk_order[i];
  }
  const std::vector<std::string> left = listed();
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
            std::set<std::string>(walk_order.begin(), walk_order.end()))
      << "a temporary was left";
}

// In code page 936 運 is DF 5C, and in 950 許, 功 and 蓋 are B3 5C, A5 5C and BB 5C: a
// name may end in the byte of a backslash and still be one name. Run in both code pages.
TEST_F(Process, NamesEndingInTheByteOfABackslashAreWalkedWhole) {
  const char* const folders[] = {"好運", "好運\\專案運", "許功蓋", "許功蓋\\功"};
  const char* const files[] = {"運行.c", "好運\\運行.c", "好運\\專案運\\a.c", "許功蓋\\運行.c", "許功蓋\\功\\b.cpp"};
  auto in_root = [&](const char* utf8) { return root_ + "\\" + platform::UserTextFromUtf8(utf8); };
  bool ends_in_5c = false;
  for (const char* folder : folders) {
    const std::string path = in_root(folder);
    ASSERT_EQ(path.find('?'), std::string::npos) << folder << " is not in code page " << ::GetACP();
    ASSERT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << folder;
    ends_in_5c = ends_in_5c || path.back() == '\\';
  }
  ASSERT_TRUE(ends_in_5c) << "no folder name ends in 5C in code page " << ::GetACP();
  for (const char* file : files) WriteFile(in_root(file), kCommented);

  BoxRecorder boxes;
  Run({Open(root_), ClickProcess(), AtConfirmation([&](HWND confirm) { PostClick(confirm, IDOK); }), End()});
  for (const RecordedBox& box : boxes.boxes()) ADD_FAILURE() << box.text;
  EXPECT_EQ(watcher_.folders, 2 + 4);  // the root and "sub" too
  for (const char* file : files) EXPECT_EQ(ReadFile(in_root(file)), kCleaned) << file;
}

// The folder is chosen in the ANSI code page, but what lies below it is walked whatever
// its names: a folder and files with no form in code page 936 are cleaned too, and
// the folder's failures still name their files as the program shows them.
TEST_F(Process, NamesWithNoFormInTheAnsiCodePageAreCleaned) {
  const std::string below = platform::PathFromUserText(root_) + "\\\xF0\x9F\x98\x80 \xED\x95\x9C";  // 😀 한
  const std::string files[] = {below + "\\a.c", below + "\\\xE6\x97\xA5\xE6\x9C\xAC.cpp"};          // 日本.cpp
  ASSERT_TRUE(::CreateDirectoryW(platform::SystemPath(below).c_str(), nullptr));
  for (const std::string& file : files) {
    platform::File made = platform::File::CreateTemporary(file, file);
    made.Write(kCommented, sizeof kCommented - 1);
  }
  BoxRecorder boxes;
  Run({Open(root_), ClickProcess(), AtConfirmation([&](HWND confirm) { PostClick(confirm, IDOK); }), End()});
  for (const RecordedBox& box : boxes.boxes()) ADD_FAILURE() << box.text;
  EXPECT_EQ(watcher_.folders, 3);  // the root, "sub" and the new one
  EXPECT_EQ(ReadFile(root_ + "\\a.c"), kCleaned);
  for (const std::string& file : files) {
    platform::File read = platform::File::OpenRead(file);
    char buffer[64];
    EXPECT_EQ(std::string(buffer, read.Read(buffer, sizeof buffer)), kCleaned) << file;
  }
}

}  // namespace
}  // namespace gorvane::testing

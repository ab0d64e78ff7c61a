#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "errors/failure.h"
#include "winfw/dialog.h"
#include "winfw/modal_script.h"
#include "winfw/report.h"
#include "winfw/win_app.h"

namespace gorvane {
namespace {

using testing::BoxRecorder;
using testing::Gbk;
using testing::RunModal;

constexpr int kCheck = 300;
constexpr int kGo = 301;

// A dialog whose start, "Go" command, painting and a few other messages run what a
// test gives them.
class ProbeDialog : public CDialog {
 public:
  ProbeDialog() : CDialog(200) {}
  BOOL OnInitDialog() override {
    init();
    return CDialog::OnInitDialog();
  }
  void OnGo() { go(); }
  void OnPaint() { paint(); }
  void OnOther() { other(); }
  void DoDataExchange(CDataExchange* pDX) override { exchange(pDX); }

  std::function<void()> init = [] {};
  std::function<void()> go = [] {};
  std::function<void()> paint = [this] { Default(); };
  std::function<void()> other = [] {};
  std::function<void(CDataExchange*)> exchange = [this](CDataExchange* pDX) { DDX_Check(pDX, kCheck, flag); };
  int flag = 0;

  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMap kMessageMap;
};
const MessageMapEntry kProbeEntries[] = {
    OnCommandEntry(kGo, &ProbeDialog::OnGo),
    OnMessageEntry(WM_PAINT, &ProbeDialog::OnPaint),
    OnMessageEntry(WM_TIMER, &ProbeDialog::OnOther),
    OnMessageEntry(WM_CREATE, &ProbeDialog::OnOther),
};
const MessageMap ProbeDialog::kMessageMap{&CDialog::kMessageMap, kProbeEntries};

std::string LongName() { return std::string(600, 'n'); }

// One failing message through the real dialog: what the user sees and what the
// sender gets back.
struct FailureCase {
  const char* name;
  std::function<void()> raise;
  bool with_control;  // a command from a control rather than an accelerator
  int boxes;
  UINT style;
  std::string text;  // code page 936
  UINT message = WM_COMMAND;
  LRESULT result = TRUE;
};

TEST(Guard, ReportsAFailedMessageOnceAndKeepsTheDialog) {
  std::string denied = Gbk("对 C:\\src\\a.c 的访问被拒绝。");
  std::string long_text = (Gbk("对 ") + LongName() + Gbk(" 的访问被拒绝。")).substr(0, 511);
  auto no_text = [] { AfxThrowOleException(0x2A5A5A5A); };
  const FailureCase cases[] = {
      {"file", [] { AfxThrowFileException(5, 5, "C:\\src\\a.c"); }, true, 1, MB_ICONSTOP, denied},
      {"memory", [] { AfxThrowMemoryException(); }, true, 1, MB_ICONEXCLAMATION | MB_SYSTEMMODAL, Gbk("内存不足。")},
      {"bad_alloc", [] { throw std::bad_alloc(); }, true, 1, MB_ICONEXCLAMATION | MB_SYSTEMMODAL, Gbk("内存不足。")},
      {"quiet abort", [] { AfxThrowUserException(); }, true, 0, 0, ""},
      {"no text, from a control", [] { AfxThrowOleException(0x2A5A5A5A); }, true, 1, MB_ICONSTOP,
       Gbk("内部应用程序出错。")},
      {"no text, from an accelerator", [] { AfxThrowOleException(0x2A5A5A5A); }, false, 1, MB_ICONSTOP,
       Gbk("命令失败。")},
      {"text of 600 bytes", [] { AfxThrowFileException(5, 5, LongName()); }, true, 1, MB_ICONSTOP, long_text},
      {"a timer, no text", no_text, false, 1, MB_ICONSTOP, Gbk("内部应用程序出错。"), WM_TIMER, 0},
      // A window that cannot be made is refused silently; its creator reports that.
      {"window creation", no_text, false, 0, 0, "", WM_CREATE, -1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoxRecorder boxes;
    ProbeDialog dialog;
    dialog.go = c.raise;
    dialog.other = c.raise;
    LRESULT result = -7;
    bool still_open = false;
    RunModal(dialog, {[&] {
               HWND go = c.with_control ? ::GetDlgItem(dialog.m_hWnd, kGo) : nullptr;
               result = ::SendMessageA(dialog.m_hWnd, c.message, kGo, reinterpret_cast<LPARAM>(go));
               still_open = ::IsWindowVisible(dialog.m_hWnd);
               dialog.EndDialog(IDCANCEL);
             }});
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(still_open);
    ASSERT_EQ(static_cast<int>(boxes.boxes().size()), c.boxes);
    if (c.boxes == 0) continue;
    EXPECT_EQ(boxes.boxes()[0].style, c.style);
    EXPECT_EQ(boxes.boxes()[0].text, c.text);
    EXPECT_EQ(boxes.boxes()[0].caption, AfxGetAppName());
  }
}

TEST(Guard, AFailedPaintShowsNothingAndMarksTheWindowPainted) {
  BoxRecorder boxes;
  ProbeDialog dialog;
  dialog.paint = [] { AfxThrowResourceException(); };
  BOOL needs_paint = TRUE;
  RunModal(dialog, {[&] {
             ::InvalidateRect(dialog.m_hWnd, nullptr, FALSE);
             ::SendMessageA(dialog.m_hWnd, WM_PAINT, 0, 0);
             needs_paint = ::GetUpdateRect(dialog.m_hWnd, nullptr, FALSE);
             dialog.EndDialog(IDCANCEL);
           }});
  EXPECT_FALSE(needs_paint);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(Guard, AFailedStartIsReportedAndTheDialogRuns) {
  BoxRecorder boxes;
  ProbeDialog dialog;
  dialog.init = [] { AfxThrowOleException(0x2A5A5A5A); };
  bool shown = false;
  INT_PTR ended = RunModal(dialog, {[&] {
                             shown = ::IsWindowVisible(dialog.m_hWnd);
                             dialog.EndDialog(IDCANCEL);
                           }});
  EXPECT_TRUE(shown);
  EXPECT_EQ(ended, IDCANCEL);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].style, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(boxes.boxes()[0].text, Gbk("内部应用程序出错。"));
}

TEST(UpdateData, ExchangesCheckBoxesBothWays) {
  ProbeDialog dialog;
  dialog.flag = 1;
  LRESULT shown = 0;
  RunModal(dialog, {[&] {
             shown = ::SendDlgItemMessageA(dialog.m_hWnd, kCheck, BM_GETCHECK, 0, 0);
             ::SendDlgItemMessageA(dialog.m_hWnd, kCheck, BM_SETCHECK, BST_UNCHECKED, 0);
             EXPECT_TRUE(dialog.UpdateData(TRUE));
             dialog.EndDialog(IDCANCEL);
           }});
  EXPECT_EQ(shown, BST_CHECKED);
  EXPECT_EQ(dialog.flag, 0);
}

TEST(UpdateData, ReportsItsOwnFailureOnceAndGivesFalse) {
  BoxRecorder boxes;
  ProbeDialog dialog;
  BOOL saved = TRUE;
  RunModal(dialog, {[&] {
             dialog.exchange = [&](CDataExchange* pDX) { DDX_Check(pDX, 999, dialog.flag); };
             dialog.go = [&] { saved = dialog.UpdateData(TRUE); };
             ::SendMessageA(dialog.m_hWnd, WM_COMMAND, kGo, reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, kGo)));
             dialog.EndDialog(IDCANCEL);
           }});
  EXPECT_FALSE(saved);
  ASSERT_EQ(boxes.boxes().size(), 1u);  // the guard never saw it
  EXPECT_EQ(boxes.boxes()[0].style, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes.boxes()[0].text, Gbk("试图执行的操作不受支持。"));
}

TEST(UpdateData, AQuietAbortGivesFalseWithoutABox) {
  BoxRecorder boxes;
  ProbeDialog dialog;
  BOOL saved = TRUE;
  RunModal(dialog, {[&] {
             dialog.exchange = [](CDataExchange*) { AfxThrowUserException(); };
             saved = dialog.UpdateData(TRUE);
             dialog.EndDialog(IDCANCEL);
           }});
  EXPECT_FALSE(saved);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(MessageBoxes, GivesAStyleWithoutIconTheIconOfItsButtons) {
  struct Row {
    UINT style;
    UINT shown;
  } rows[] = {
      {MB_OK, MB_OK | MB_ICONEXCLAMATION},        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
      {MB_YESNO, MB_YESNO | MB_ICONQUESTION},     {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
      {MB_OK | MB_ICONSTOP, MB_OK | MB_ICONSTOP},
  };
  BoxRecorder boxes;
  for (const Row& row : rows) AfxMessageBox("x", row.style);
  ASSERT_EQ(boxes.boxes().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(boxes.boxes()[i].style, rows[i].shown);
}

// The caption is the running executable's name: run a copy of this test program
// under another name and let it report what it shows.
TEST(MessageBoxes, CaptionFollowsTheExecutableName) {
  if (const char* out = std::getenv("GORVANE_CAPTION_OUT")) {
    BoxRecorder boxes;
    ReportFailure(CMemoryException(), MB_ICONSTOP, 0);
    std::ofstream(out) << boxes.boxes().at(0).caption;
    return;
  }
  char temp[MAX_PATH], self[MAX_PATH];
  ASSERT_GT(::GetTempPathA(MAX_PATH, temp), 0u);
  ASSERT_GT(::GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  std::string copy = std::string(temp) + "my.cleaner.exe";
  std::string out = std::string(temp) + "caption.txt";
  ASSERT_TRUE(::CopyFileA(self, copy.c_str(), FALSE));
  ::SetEnvironmentVariableA("GORVANE_CAPTION_OUT", out.c_str());
  std::string command = "\"" + copy + "\" --gtest_filter=MessageBoxes.CaptionFollowsTheExecutableName";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(::CreateProcessA(copy.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ::SetEnvironmentVariableA("GORVANE_CAPTION_OUT", nullptr);
  std::string caption;
  std::getline(std::ifstream(out), caption);
  ::DeleteFileA(copy.c_str());
  ::DeleteFileA(out.c_str());
  EXPECT_EQ(caption, "my.cleaner");
}

}  // namespace
}  // namespace gorvane

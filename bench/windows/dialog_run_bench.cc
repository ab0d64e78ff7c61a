// Times one run of the dialog program on a folder, as a user makes it: the folder
// chosen, Process pressed and the confirmation answered. Prints the seconds from the
// confirmation to the Process button's return, and the files the run reached.
//   dialog_run_bench FOLDER      (the folder's tree is cleaned in place)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "ui/main_dialog.h"
#include "ui/resource_ids.h"
#include "walk/process_folder.h"
#include "winfw/modal_script.h"
#include "winfw/win_app.h"

namespace {

class FileCounter : public gorvane::WalkObserver {
 public:
  void OnFile(const std::string&, const gorvane::FileReport&) override { ++files; }
  unsigned long files = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strlen(argv[1]) >= MAX_PATH) {
    std::fprintf(stderr, "usage: dialog_run_bench FOLDER\n");
    return 2;
  }
  std::strcpy(gorvane::g_szFolder, argv[1]);
  gorvane::CWinApp app;
  gorvane::CGorvaneDlg dialog;
  app.m_pMainWnd = &dialog;
  FileCounter counter;
  dialog.m_pWalkObserver = &counter;
  gorvane::testing::BoxRecorder boxes;
  using Clock = std::chrono::steady_clock;
  Clock::time_point start, end;
  bool confirmed = false;
  HWND main = nullptr;
  gorvane::testing::RunModal(dialog, {[&] {
                                        main = dialog.m_hWnd;
                                        ::ShowWindow(::GetDlgItem(main, IDC_PROCESS), SW_SHOW);
                                        gorvane::testing::PostClick(main, IDC_PROCESS);
                                      },
                                      [&] {
                                        HWND confirm = gorvane::testing::ActivePopup(main);
                                        if (confirm == main) return;
                                        confirmed = true;
                                        start = Clock::now();
                                        gorvane::testing::PostClick(confirm, IDOK);
                                      },
                                      // The run takes no messages: this step comes once it is over.
                                      [&] {
                                        end = Clock::now();
                                        dialog.EndDialog(IDCANCEL);
                                      }});
  for (const gorvane::testing::RecordedBox& box : boxes.boxes()) std::fprintf(stderr, "box: %s\n", box.text.c_str());
  if (!confirmed || !boxes.boxes().empty()) return 1;
  std::printf("%.2f s %lu files\n", std::chrono::duration<double>(end - start).count(), counter.files);
  return 0;
}

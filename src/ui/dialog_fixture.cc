#include "ui/dialog_fixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file.h"
#include "platform/path_separator.h"
#include "ui/resource_ids.h"

namespace gorvane::testing {
namespace {

DialogTest* g_test = nullptr;

}  // namespace

PIDLIST_ABSOLUTE DialogTest::AnswerBrowse(BROWSEINFOA* info) {
  g_test->browse_calls_.push_back(*info);
  if (g_test->browse_answers_.empty()) return nullptr;
  std::string choice = g_test->browse_answers_.front();
  g_test->browse_answers_.erase(g_test->browse_answers_.begin());
  if (choice == kCancel) return nullptr;
  PIDLIST_ABSOLUTE item = nullptr;
  if (choice == kNoPath) {
    ::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &item);
    std::strcpy(info->pszDisplayName, "Computer");
  } else {
    item = ::ILCreateFromPathA(choice.c_str());
    std::string display =
        choice.substr(platform::FindLastByte(choice, platform::IsPathSeparator, platform::PathLeadBytes()) + 1);
    std::strcpy(info->pszDisplayName, display.c_str());
  }
  return item;
}

namespace {

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE h = ::FindFirstFileA((folder + "\\*").c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
      }
    } while (::FindNextFileA(h, &data));
    ::FindClose(h);
  }
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace

DialogTest::DialogTest() {
  g_test = this;
  std::memset(g_szFolder, 0, sizeof g_szFolder);
  CGorvaneDlg::s_browseForFolder = AnswerBrowse;
  app_.m_pMainWnd = &dialog_;

  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  scratch_ = std::string(temp) + "gorvane-ui-" + std::to_string(::GetCurrentProcessId());
  RemoveTree(scratch_);
  EXPECT_TRUE(::CreateDirectoryA(scratch_.c_str(), nullptr)) << scratch_;
  char current[MAX_PATH];
  DWORD n = ::GetCurrentDirectoryA(MAX_PATH, current);
  previous_directory_.assign(current, n < MAX_PATH ? n : 0);
  EXPECT_TRUE(::SetCurrentDirectoryA(scratch_.c_str())) << scratch_;
}

DialogTest::~DialogTest() {
  if (!previous_directory_.empty()) ::SetCurrentDirectoryA(previous_directory_.c_str());
  RemoveTree(scratch_);
  g_test = nullptr;
}

Step DialogTest::Open(const std::string& choice) {
  return [this, choice] {
    browse_answers_.push_back(choice);
    ::SendMessageA(main(), WM_COMMAND, MAKEWPARAM(IDC_OPEN, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(main(), IDC_OPEN)));
  };
}

Step DialogTest::ClickProcess() {
  return [this] {
    if (!RunStaysInScratch()) {
      ADD_FAILURE() << "Process left unpressed: the run would walk '" << g_szFolder << "' (from '"
                    << previous_directory_ << "'), outside the scratch folder " << scratch_;
      return;
    }
    PostClick(main(), IDC_PROCESS);
  };
}

bool DialogTest::RunStaysInScratch() const {
  // A path is made whole the way the walk opens it: "..", "." and relative parts go.
  const char* folder = g_szFolder[0] != '\0' ? g_szFolder : ".";
  char full[2 * MAX_PATH];
  DWORD n = ::GetFullPathNameA(folder, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return false;
  std::string path(full, n);
  return path.compare(0, scratch_.size(), scratch_) == 0 &&
         (path.size() == scratch_.size() || path[scratch_.size()] == '\\');
}

void DialogTest::PostKey(UINT key) {
  HWND focus = ::GetFocus();
  ::PostMessageA(focus, WM_KEYDOWN, key, 1);
  ::PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
}

std::string DialogTest::MakeFolder(const std::string& name) {
  std::string folder = scratch_ + "\\" + name;
  EXPECT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  return folder;
}

void DialogTest::WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string DialogTest::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool DialogTest::Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace gorvane::testing

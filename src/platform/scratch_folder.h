// Tests only: a fresh folder per test, with helpers to make, read and list its
// files and to catch the file failure an operation raises.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "errors/failure.h"

namespace gorvane::testing {

// Writes `bytes` to `path`, making the folders on its way.
inline void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of `path`; "" when it cannot be read.
inline std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("gorvane-test-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { RemoveTree(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::string Make(const std::string& name, const std::string& bytes) const {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  // By the name in the system's ANSI code page, as the cleaner takes it.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }
  // The file failure that `op` raises; a test failure when it raises none.
  template <typename Op>
  static CFileException FileFailureOf(Op op) {
    try {
      op();
    } catch (const CFileException& e) {
      return e;
    }
    ADD_FAILURE() << "no CFileException";
    return CFileException(0, 0, "");
  }

  // Removes a tree that a test left read-only in parts (Windows will not delete a
  // file with the read-only attribute) or deeper than the system's path limit.
  static void RemoveTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
#ifdef _WIN32
    // The `\\?\` form reaches past MAX_PATH and keeps names that end in a dot or a
    // blank from being read as other names, which std::filesystem cannot.
    const std::wstring wide = L"\\\\?\\" + fs::absolute(root).wstring();
    RemoveWide(wide);
    ASSERT_EQ(::GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES) << root << " is left";
#else
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    ec.clear();
    fs::remove_all(root, ec);
    // std::filesystem gives up on paths longer than PATH_MAX; rm does not.
    if (ec) {
      ASSERT_EQ(std::system(("rm -rf '" + root.string() + "'").c_str()), 0);
    }
    ASSERT_FALSE(fs::exists(root)) << root << " is left: " << ec.message();
#endif
  }

  std::filesystem::path dir_;

 private:
#ifdef _WIN32
  // Links and junctions are removed, never entered.
  static void RemoveWide(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      WIN32_FIND_DATAW data;
      HANDLE h = ::FindFirstFileW((path + L"\\*").c_str(), &data);
      if (h != INVALID_HANDLE_VALUE) {
        do {
          const std::wstring name = data.cFileName;
          if (name != L"." && name != L"..") RemoveWide(path + L"\\" + name);
        } while (::FindNextFileW(h, &data));
        ::FindClose(h);
      }
      ::RemoveDirectoryW(path.c_str());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      ::RemoveDirectoryW(path.c_str());
    } else {
      ::DeleteFileW(path.c_str());
    }
  }
#endif
};

}  // namespace gorvane::testing

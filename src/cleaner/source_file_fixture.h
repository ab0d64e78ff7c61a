// A scratch folder for tests that rewrite files, with helpers to make, read and
// look over its files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cleaner/temp_name.h"
#include "errors/failure.h"

namespace gorvane::testing {

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("gorvane-rewrite-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::string Make(const std::string& name, const std::string& bytes) const {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The cleaner's temporaries lying in the folder.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      std::string name = e.path().filename().string();
      if (IsCleanerTempName(name)) found.push_back(name);
    }
    return found;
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

  std::filesystem::path dir_;
};

}  // namespace gorvane::testing

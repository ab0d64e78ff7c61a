// Tests only: a fresh folder per test, with helpers to make, read and list its
// files and to catch the file failure an operation raises.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "errors/failure.h"

namespace gorvane::testing {

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("gorvane-test-" + std::to_string(std::random_device{}()));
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

  std::filesystem::path dir_;
};

}  // namespace gorvane::testing

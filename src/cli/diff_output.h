// Where --diff writes: standard output, or, when that is a terminal, a pager and in
// colour, as git does ($PAGER, by default `less` with LESS=FRX unless LESS is set).
#pragma once

#include <cstdio>
#include <string>

#include "cli/command_line.h"

namespace gorvane::cli {

class DiffOutput {
 public:
  explicit DiffOutput(const CommandLine& line);
  ~DiffOutput();  // waits for the pager
  DiffOutput(const DiffOutput&) = delete;
  DiffOutput& operator=(const DiffOutput&) = delete;

  // The changes that cleaning `path` would make. The file is read whole and cleaned
  // once more into memory, so the diff holds one file's texts at a time. Throws the
  // failure (CFileException) when it cannot be read.
  void Changed(const std::string& path);
  // The removal of the whole file (a deleted archive).
  void Deleted(const std::string& path);
  // Whoever read the diff has gone (the pager quit).
  bool closed() const { return closed_; }

 private:
  void Write(const std::string& text);

  const CommandLine& line_;
  std::FILE* out_ = stdout;
  bool pager_ = false;
  bool colour_ = false;
  bool closed_ = false;
};

// The name under which `path` appears in the diff's a/ and b/ headers: the path as it
// was given, without a leading "./" or "/".
std::string DiffName(const std::string& path);

}  // namespace gorvane::cli

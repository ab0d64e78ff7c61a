// Where --diff writes: standard output, or, when that is a terminal, a pager and in
// colour, as git does ($PAGER, by default `less` with LESS=FRX unless LESS is set; no
// colour with TERM=dumb or NO_COLOR). A pager that cannot be started is told on
// stderr, and the diff comes without it.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cli/command_line.h"
#include "platform/pager.h"
#include "rewrite/source_file.h"

namespace gorvane::cli {

class DiffOutput {
 public:
  explicit DiffOutput(const CommandLine& line);
  ~DiffOutput();  // waits for the pager
  DiffOutput(const DiffOutput&) = delete;
  DiffOutput& operator=(const DiffOutput&) = delete;

  // Before the files found under `top`, a PATH of the command: their names in the diff
  // are taken from it (DiffName).
  void BeginPath(const std::string& top);
  // For the run's cleaning: makes each changed file's diff on the thread that cleans
  // it, from the bytes it read, and keeps it for Changed. Refers to this output.
  DescribeChange Describer();
  // Writes the changes that cleaning `path` would make: the diff kept for it, or else
  // the file cleaned once more to make one. Throws the failure (CFileException) when
  // it cannot be read.
  void Changed(const std::string& path);
  // The removal of the whole file (a deleted archive).
  void Deleted(const std::string& path);
  // Whoever read the diff has gone.
  bool closed() const { return closed_; }
  // Whether the diff goes to a pager that the command started: one that the user quit
  // ends the run as `git diff` ends, without a word and with success.
  bool paged() const { return pager_; }

 private:
  void Write(const std::string& text);
  bool TakeDescribed(const std::string& path, std::string* diff);

  const CommandLine& line_;
  std::string top_;
  std::string top_name_;  // what stands for top_ in the diff
  std::mutex described_mu_;
  std::unordered_map<std::string, std::string> described_;  // by path, until written
  std::FILE* out_ = stdout;
  platform::PagerProcess pager_process_;
  bool pager_ = false;
  bool colour_ = false;
  bool closed_ = false;
};

// The name under which `path`, found under the command's PATH `top`, appears behind
// the diff's a/ and b/, so that `patch -p1` and `git apply` take it: for a relative
// PATH inside the current folder, the path from there ("./src/../src/a.c" is
// "src/a.c"); for any other PATH ("../proj", "/home/me/proj"), the path from the
// folder that holds it ("proj/a.c"), since neither tool writes outside the folder it
// runs in. Nor through a symbolic link: a PATH that is one, or leads through one, is
// named by where it leads.
std::string DiffName(const std::string& top, const std::string& path);

}  // namespace gorvane::cli

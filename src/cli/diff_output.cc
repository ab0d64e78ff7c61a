#include "cli/diff_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/display_text.h"
#include "cli/messages.h"
#include "cli/unified_diff.h"
#include "errors/failure.h"
#include "rewrite/source_file.h"

namespace gorvane::cli {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    const int code = errno ? errno : EIO;
    AfxThrowFileException(CauseFromErrno(code), code, path);
  }
  return std::move(text).str();
}

// The pager's command, or empty for none: $PAGER, `less` when it is unset, none
// when it is empty or `cat`.
std::string PagerCommand() {
  const char* pager = std::getenv("PAGER");
  if (!pager) return "less";
  const std::string command = pager;
  if (command.empty() || command == "cat") return {};
  return command;
}

// Starts `command` as git starts a pager: through the shell when it holds anything the
// shell would read, else as the program itself, so that a program that is not there
// is told here. Answers the pipe to its standard input, or -1 with the error.
int StartPager(const std::string& command, pid_t* pid, int* error) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    *error = errno;
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
  const bool shell = command.find_first_of("|&;<>()$`\\\"' \t\n*?[#~=%") != std::string::npos;
  std::string sh = "sh", c = "-c", program = command;
  char* shell_argv[] = {sh.data(), c.data(), program.data(), nullptr};
  char* direct_argv[] = {program.data(), nullptr};
  *error = shell ? posix_spawn(pid, "/bin/sh", &actions, nullptr, shell_argv, environ)
                 : posix_spawnp(pid, program.c_str(), &actions, nullptr, direct_argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[0]);
  if (*error == 0) return pipe[1];
  ::close(pipe[1]);
  return -1;
}

}  // namespace

namespace {

// What stands in the diff for the PATH `top` itself (see DiffName). Found once for
// each PATH: it may ask the file system.
std::string NameOfTop(const std::string& top) {
  namespace fs = std::filesystem;
  const fs::path given = fs::path(top).lexically_normal();
  std::string base;
  if (given.is_relative() && (given.empty() || *given.begin() != "..")) {
    base = given.generic_string();
  } else {
    std::error_code error;
    fs::path real = fs::weakly_canonical(given, error);
    if (error) real = given;
    if (!real.has_filename()) real = real.parent_path();  // "proj/"
    base = real.filename().string();
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base == ".") base.clear();
  return base;
}

std::string NameBelow(const std::string& top, const std::string& top_name, const std::string& path) {
  // The walk names a file by the PATH as given, a separator and the names below it.
  std::string below = path.compare(0, top.size(), top) == 0 ? path.substr(top.size()) : path;
  below.erase(0, below.find_first_not_of('/'));
  if (top_name.empty()) return below;
  return below.empty() ? top_name : top_name + "/" + below;
}

}  // namespace

std::string DiffName(const std::string& top, const std::string& path) { return NameBelow(top, NameOfTop(top), path); }

DiffOutput::DiffOutput(const CommandLine& line) : line_(line) {
  if (!::isatty(STDOUT_FILENO)) return;
  colour_ = true;
  const std::string command = PagerCommand();
  if (command.empty()) return;
  // What git sets for its pager: quit when the text fits one screen, keep colours.
  setenv("LESS", "FRX", 0);
  setenv("LV", "-c", 0);
  std::fflush(stdout);
  int error = 0;
  const int pipe = StartPager(command, &pager_pid_, &error);
  std::FILE* to_pager = pipe < 0 ? nullptr : ::fdopen(pipe, "w");
  if (!to_pager) {
    if (pipe >= 0) {
      error = errno;
      ::close(pipe);
      ::waitpid(pager_pid_, nullptr, 0);
    }
    // As git: the diff is still shown, and the user learns why it is not paged.
    std::fprintf(stderr, "%s%s\n", Tr(msg::kNoPager),
                 EscapeText(CFileException(CauseFromErrno(error), error, command).Text(), command).c_str());
    return;
  }
  out_ = to_pager;
  pager_ = true;
}

DiffOutput::~DiffOutput() {
  if (pager_) {
    std::fclose(out_);
    while (::waitpid(pager_pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  } else {
    std::fflush(out_);
  }
}

void DiffOutput::Write(const std::string& text) {
  if (closed_ || text.empty()) return;
  // Flushed at once into a pager, so that a pager that was quit is seen at once.
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || (pager_ && std::fflush(out_) != 0)) {
    closed_ = true;
  }
}

void DiffOutput::BeginPath(const std::string& top) {
  top_ = top;
  top_name_ = NameOfTop(top);
}

DescribeChange DiffOutput::Describer() {
  return [this](const std::string& path, std::string_view before, std::string_view after) {
    std::string diff =
        UnifiedDiff(NameBelow(top_, top_name_, path), before, after, false, DiffStyle{.colour = colour_});
    std::lock_guard lock(described_mu_);
    described_[path] = std::move(diff);
  };
}

bool DiffOutput::TakeDescribed(const std::string& path, std::string* diff) {
  std::lock_guard lock(described_mu_);
  const auto found = described_.find(path);
  if (found == described_.end()) return false;
  *diff = std::move(found->second);
  described_.erase(found);
  return true;
}

void DiffOutput::Changed(const std::string& path) {
  if (closed_) return;
  std::string diff;
  if (!TakeDescribed(path, &diff)) {
    // Cleaned without the describer: cleaned once more, the same way, to describe it.
    CleanSettings settings = line_.settings.clean;
    settings.dry_run = true;
    settings.describe = Describer();
    CleanSourceFile(line_.options, path, settings);
    if (!TakeDescribed(path, &diff)) return;
  }
  Write(diff);
}

void DiffOutput::Deleted(const std::string& path) {
  if (closed_) return;
  Write(UnifiedDiff(NameBelow(top_, top_name_, path), ReadWhole(path), {}, true, DiffStyle{.colour = colour_}));
}

}  // namespace gorvane::cli

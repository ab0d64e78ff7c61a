#include "cli/run_command.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

#include "cleaner/clean_text.h"
#include "cli/command_line.h"
#include "cli/confirm.h"
#include "cli/console_report.h"
#include "cli/messages.h"
#include "cli/terminal.h"
#include "errors/failure.h"
#include "errors/failure_text.h"
#include "rewrite/source_file.h"
#include "walk/process_folder.h"

namespace gorvane::cli {
namespace {

constexpr const char kStdin[] = "-";

// A walk holds a few hundred files open at once (prepared, awaiting their batch's
// sync), plus one folder per level of the tree.
void RaiseOpenFileLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Standard input to standard output. Text holding a zero byte passes unchanged, as
// such files are left alone on disk.
void FilterStdin(const CommandLine& line) {
  std::string text;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
  if (text.find('\0') == std::string::npos) {
    text = CleanText(text, line.options, line.settings.clean.ansi_codepage);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void RunPath(const CommandLine& line, const std::string& path, ConsoleReport& report) {
  report.BeginPath();
  if (path == kStdin) {
    FilterStdin(line);
  } else if (IsFolder(path)) {
    ProcessFolder(path, line.options, line.settings, &report);
  } else {
    report.OnFile(path, CleanSourceFile(line.options, path, line.settings.clean));
  }
}

}  // namespace

int RunCommand(int argc, char** argv) {
  CommandLine line;
  std::string error;
  switch (ParseCommandLine(argc, argv, &line, &error)) {
    case ParseOutcome::kHelp:
      std::fputs(msg::kUsage, stdout);
      return kExitOk;
    case ParseOutcome::kVersion:
      std::printf("gorvane %s\n", GORVANE_VERSION);
      return kExitOk;
    case ParseOutcome::kBadUsage:
      std::fprintf(stderr, "%s%s\n%s\n", msg::kBadUsage, error.c_str(), msg::kSeeHelp);
      return kExitUsage;
    case ParseOutcome::kRun:
      break;
  }
  RaiseOpenFileLimit();

  bool filters_stdin = false;
  std::vector<std::string> folders;
  for (const std::string& path : line.paths) {
    if (path == kStdin) {
      filters_stdin = true;
    } else if (IsFolder(path)) {
      folders.push_back(path);
    }
  }
  // Without a terminal nobody could answer, so nobody is asked.
  if (!folders.empty() && !line.yes && StdinIsTerminal() && !ConfirmFolders(folders)) return kExitOk;

  // Filtered text owns stdout; the report moves aside to stderr.
  ConsoleReport report(line, filters_stdin ? stderr : stdout, StderrIsTerminal());
  for (const std::string& path : line.paths) {
    try {
      RunPath(line, path, report);
    } catch (const CUserException&) {
      break;
    } catch (...) {
      const std::string text = FailureText(std::current_exception(), path);
      if (!line.settings.keep_going) {
        report.Fatal(text);
        break;
      }
      report.OnFailure(path, text);
    }
  }
  // A pure filter has nothing to sum up.
  const bool only_stdin = std::all_of(line.paths.begin(), line.paths.end(),
                                      [](const std::string& p) { return p == kStdin; });
  report.Finish(!only_stdin);
  return report.failed() ? kExitFailed : kExitOk;
}

}  // namespace gorvane::cli

#include "cli/run_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>

#include "cli/clean_copy.h"
#include "cli/command_line.h"
#include "cli/confirm.h"
#include "cli/console_report.h"
#include "cli/diff_output.h"
#include "cli/display_text.h"
#include "cli/messages.h"
#include "cli/option_table.h"
#include "cli/stream_filter.h"
#include "errors/failure.h"
#include "errors/failure_text.h"
#include "platform/descriptor_io.h"
#include "platform/file.h"
#include "platform/open_file_limit.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "rewrite/source_file.h"
#include "walk/process_folder.h"

namespace gorvane::cli {
namespace {

constexpr const char kStdin[] = "-";

bool IsFolder(const std::string& path) {
  platform::DirEntry::Kind kind;
  platform::FileId id;
  return platform::GetFileInfo(path, &kind, &id) && kind == platform::DirEntry::kFolder;
}

// Standard input to standard output. False when the run must end here.
bool FilterStdin(const CommandLine& line, ConsoleReport& report, bool* output_closed) {
  FilterSettings settings;
  settings.options = line.options;
  settings.ansi_codepage = line.settings.clean.ansi_codepage;
  settings.stop = line.settings.stop;
  switch (FilterStream(platform::kStdinDescriptor, platform::kStdoutDescriptor, settings)) {
    case FilterEnd::kDone: return true;
    // A broken pipe says that standard output's reader has gone, though the filter may learn
    // it while it waits for input rather than from a write.
    case FilterEnd::kStopped: *output_closed = platform::StopSignal() == platform::kBrokenPipeSignal; return false;
    case FilterEnd::kOutputClosed:
      *output_closed = true;  // as a pipe's writer ends when its reader has gone: quietly
      return false;
    case FilterEnd::kLateZeroByte: report.Fatal(Tr(msg::kLateZeroByte), ""); return false;
    case FilterEnd::kLateNotUtf8: report.Fatal(Tr(msg::kLateNotUtf8), ""); return false;
  }
  return false;
}

// False when the run must end here.
bool RunPath(const CommandLine& line, const std::string& path, ConsoleReport& report, bool* output_closed) {
  report.BeginPath();
  if (path == kStdin) return FilterStdin(line, report, output_closed);
  if (IsFolder(path)) {
    ProcessFolder(path, line.options, line.settings, &report);
  } else {
    report.OnFile(path, CleanSourceFile(line.options, path, line.settings.clean));
  }
  return true;
}

// The filtered text is complete only once standard output is closed without error
// (a file system may report a full disk only then).
bool CloseStdout(ConsoleReport& report) {
  if (platform::CloseDescriptor(platform::kStdoutDescriptor) == 0 || errno == EINTR) return true;
  const int code = errno;
  report.Fatal(CFileException(CauseFromErrno(code), code, Tr(msg::kStdoutName)).Text(), "");
  return false;
}

}  // namespace

int BadUsage(const std::string& why) {
  Print(stderr, "%s%s\n%s\n", Tr(msg::kBadUsage), why.c_str(), Tr(msg::kSeeHelp));
  return kExitUsage;
}

int RunCommand(int argc, char** argv) {
  CommandLine line;
  std::string error;
  switch (ParseCommandLine(argc, argv, &line, &error)) {
    case ParseOutcome::kHelp: Print(stdout, "%s", HelpText().c_str()); return kExitOk;
    case ParseOutcome::kVersion: Print(stdout, "gorvane %s\n", GORVANE_VERSION); return kExitOk;
    case ParseOutcome::kBadUsage: return BadUsage(error);
    case ParseOutcome::kRun: break;
  }
  platform::RaiseOpenFileLimit();
  platform::InstallStopHandlers(Tr(msg::kStoppedAtOnce));
  line.settings.stop = platform::StopFlag();
  const auto stopped_code = [] { return kExitSignalBase + platform::StopSignal(); };
  // The source stays as it is, so nobody is asked.
  if (!line.output.empty()) return RunCleanCopy(line);

  bool filters_stdin = false;
  std::vector<std::string> folders;
  for (const std::string& path : line.paths) {
    if (path == kStdin) {
      filters_stdin = true;
    } else if (IsFolder(path)) {
      folders.push_back(path);
    }
  }
  // Without a terminal nobody could answer, so nobody is asked; nor when nothing changes.
  if (!folders.empty() && !line.yes && !line.check && !line.diff && platform::StdinIsTerminal()) {
    switch (ConfirmFolders(folders)) {
      case Answer::kYes: break;
      case Answer::kNo: return kExitOk;
      case Answer::kStopped: return stopped_code();
    }
  }

  // Filtered text and the diff own stdout; the report moves aside to stderr.
  ConsoleReport report(line, filters_stdin || line.diff ? stderr : stdout, platform::StderrIsTerminal() && !line.diff);
  std::optional<DiffOutput> diff;
  if (line.diff) {
    diff.emplace(line);
    report.WriteDiffsTo(&*diff);
    line.settings.clean.describe = diff->Describer();
  }
  bool output_closed = false;
  for (const std::string& path : line.paths) {
    if (platform::StopSignal() != 0) break;
    if (diff) diff->BeginPath(path);
    try {
      if (!RunPath(line, path, report, &output_closed)) break;
    } catch (const CUserException&) {
      break;
    } catch (...) {
      const std::string text = FailureText(std::current_exception(), path);
      if (!line.settings.keep_going) {
        report.Fatal(text, path);
        break;
      }
      report.OnFailure(path, text);
    }
  }
  // Whoever read the diff went away: as a pipe's writer, quietly.
  if (diff && (diff->closed() || platform::StopSignal() == platform::kBrokenPipeSignal)) output_closed = true;
  // A pager that the user quit is a reader done reading, as for `git diff`.
  const bool pager_quit = output_closed && diff && diff->paged();
  diff.reset();
  if (filters_stdin && !output_closed && platform::StopSignal() == 0 && !report.failed()) CloseStdout(report);
  // A pure filter has nothing to sum up.
  const bool only_stdin =
      std::all_of(line.paths.begin(), line.paths.end(), [](const std::string& p) { return p == kStdin; });
  const bool stopped = platform::StopSignal() != 0 || output_closed;
  // A reader of the diff that went away (a pager that was quit) ends it as quietly.
  report.Finish(!only_stdin, stopped && !(output_closed && (only_stdin || line.diff)));
  if (output_closed && !pager_quit) return kExitSignalBase + platform::kBrokenPipeSignal;
  if (output_closed) return report.failed() ? kExitFailed : kExitOk;
  if (stopped) return stopped_code();
  // --check answers as diff and cmp do: 1 says only that something would change, so
  // that a script can tell a tree to clean from one that could not be read.
  if (report.failed()) return line.check ? kExitTrouble : kExitFailed;
  return line.check && report.changes() ? kExitWouldChange : kExitOk;
}

}  // namespace gorvane::cli

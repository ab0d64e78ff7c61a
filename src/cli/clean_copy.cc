#include "cli/clean_copy.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "cli/console_report.h"
#include "cli/display_text.h"
#include "cli/messages.h"
#include "cli/run_command.h"
#include "errors/failure.h"
#include "errors/failure_text.h"
#include "platform/file.h"
#include "platform/fs_path.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "rewrite/copy_file.h"
#include "rewrite/temp_name.h"

namespace gorvane::cli {
namespace {

namespace fs = std::filesystem;

// In the copy's top folder while the copy is unfinished. Not a name the walk would
// take for a source, and unlike the cleaner's temporaries.
constexpr char kMarker[] = ".gorvane-copy-unfinished";

struct Plan {
  bool folder = false;  // the source is a folder
  bool resume = false;  // the output holds an unfinished copy made by this same command
  bool exists = false;  // the output folder is there already
  std::string source;   // the folder to copy, links resolved
  std::string output;   // as the user named it, without trailing separators
  std::string marker;   // the marker's path in the output folder
  std::string marker_text;
};

// The marker's text: what makes two runs the same command.
std::string MarkerText(const CommandLine& line, const std::string& source) {
  const CleanOptions& o = line.options;
  std::string text = "gorvane --output\nsource " + source + "\n";
  text += "options " + std::to_string(o.m_bIncludeHeaders) + std::to_string(o.m_bBlockComments) +
          std::to_string(o.m_bBlankLines) + std::to_string(o.m_bExtraSpaces) + std::to_string(o.m_bDeleteArchives) +
          std::to_string(o.m_bKeepLicense) + std::to_string(o.m_bKeepLines) + " codepage " +
          std::to_string(line.settings.clean.ansi_codepage) + "\n";
  for (const std::string& suffix : line.settings.extra_suffixes) text += "ext " + suffix + "\n";
  for (const ExcludeGlob& glob : line.settings.excludes) text += "exclude " + glob.text() + "\n";
  if (o.m_bKeepMarkers) text += "keep-markers\n";
  // Its length first: a pattern may hold a line end.
  for (const std::string& pattern : o.keep_patterns)
    text += "keep " + std::to_string(pattern.size()) + " " + pattern + "\n";
  return text;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return std::move(text).str();
}

bool Within(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end() && !o->empty(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Decides what the output is; false with the user's words in `refusal` when it must
// not be written.
bool MakePlan(const CommandLine& line, Plan* plan, std::string* refusal) {
  const std::string& source = line.paths.front();
  std::error_code ec;
  const fs::path source_real = fs::canonical(platform::FsPath(source), ec);
  if (ec) AfxThrowFileException(CFileException::fileNotFound, ec.value(), source);
  plan->folder = fs::is_directory(source_real, ec);

  std::string output = line.output;
  const bool named_folder = output.size() > 1 && output.back() == '/';
  while (output.size() > 1 && output.back() == '/') output.pop_back();
  fs::path output_real;
  fs::file_status status = fs::status(platform::FsPath(output), ec);  // a link the user named is followed
  if (!plan->folder && fs::is_directory(status)) {
    // A file goes into the folder named, as `cp FILE DIR` puts it there.
    output = platform::PathString(platform::FsPath(output) / source_real.filename());
    status = fs::status(platform::FsPath(output), ec);
  } else if (!plan->folder && named_folder) {
    // `DIR/` names a folder that must be there; the file is not written as DIR.
    *refusal = Tr(msg::kOutputNoParent) + line.output;
    return false;
  }
  plan->output = output;
  plan->exists = fs::exists(status) || fs::is_symlink(fs::symlink_status(platform::FsPath(output), ec));
  if (plan->exists) {
    if (!plan->folder) {
      *refusal = Tr(msg::kOutputExists) + output;
      return false;
    }
    if (!fs::is_directory(status)) {
      *refusal = Tr(msg::kOutputNotFolder) + output;
      return false;
    }
    output_real = fs::canonical(platform::FsPath(output), ec);
  } else {
    const fs::path named = platform::FsPath(output);
    const fs::path parent = named.has_parent_path() ? named.parent_path() : fs::path(".");
    output_real = fs::canonical(parent, ec) / named.filename();
    if (ec) {
      *refusal = Tr(msg::kOutputNoParent) + output;
      return false;
    }
  }
  // Neither may hold the other: the copy would copy itself, or write over its source.
  if (Within(output_real, source_real) || Within(source_real, output_real)) {
    *refusal = Tr(msg::kOutputInside) + output;
    return false;
  }
  if (!plan->folder) return true;

  plan->source = platform::PathString(source_real);
  plan->marker = output + "/" + kMarker;
  plan->marker_text = MarkerText(line, plan->source);
  if (!plan->exists) return true;
  bool others = false, marked = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(platform::FsPath(output), ec)) {
    const std::string name = platform::PathString(entry.path().filename());
    if (name == kMarker) {
      marked = true;
    } else if (!IsCleanerTempName(name)) {
      others = true;  // a temporary alone is what a run killed at its start leaves
    }
  }
  if (ec) AfxThrowFileException(CauseFromErrno(ec.value()), ec.value(), output);
  if (marked) {
    if (Slurp(plan->marker) != plan->marker_text) {
      *refusal = Tr(msg::kOutputOtherCopy) + output;
      return false;
    }
    plan->resume = true;
  } else if (others) {
    *refusal = Tr(msg::kOutputNotEmpty) + output;
    return false;
  }
  return true;
}

// The temporaries a killed run left anywhere in its copy, removed. Links inside are
// not followed (the folder named by the user is); the marker's lock keeps every other
// copy run away meanwhile.
void RemoveLeftovers(const std::string& folder, platform::FileSystem& files, bool top = true) {
  platform::DirReader reader;
  reader.Open(folder, top);
  std::vector<std::string> folders;
  for (platform::DirEntry entry; reader.Next(&entry);) {
    const std::string path = folder + "/" + entry.name;
    if (entry.kind == platform::DirEntry::kFolder) {
      folders.push_back(path);
    } else if (IsCleanerTempName(entry.name)) {
      if (entry.kind == platform::DirEntry::kFile) {
        files.RemoveStaleTemporary(path);
      } else if (entry.kind == platform::DirEntry::kLink) {
        files.Remove(path);
      }
    }
  }
  reader.Close();
  for (const std::string& path : folders) RemoveLeftovers(path, files, false);
}

// Takes the marker (writing it first on a fresh copy) and holds it locked while the
// run lasts. False where another run holds it, or wrote it a moment before this one.
bool TakeMarker(const Plan& plan, platform::FileSystem& files, platform::File* marker) {
  try {
    if (!plan.resume && !WriteNewFile(plan.marker, plan.marker_text, files)) return false;
    *marker = files.OpenExclusive(plan.marker);
  } catch (const CFileException& e) {
    // Held, or gone already: another run holds the copy (and may have taken the
    // temporary of this one's marker for a stale one), or has just finished it.
    if (e.m_cause == CFileException::sharingViolation || e.m_cause == CFileException::fileNotFound) return false;
    throw;
  }
  return true;
}

// False where another run is writing the copy; nothing is written then.
bool CopyFolder(const CommandLine& line, const Plan& plan, ConsoleReport& report) {
  platform::FileSystem& files = *line.settings.clean.files;
  if (!plan.exists) files.MakeFolder(plan.output);
  // Nothing below the copy is reached through a folder swapped for a link meanwhile.
  const platform::ConfinedTree copy(plan.output);
  platform::File marker;
  if (!TakeMarker(plan, files, &marker)) return false;
  if (plan.exists) RemoveLeftovers(plan.output, files);
  WalkSettings settings = line.settings;
  settings.output = plan.output;
  ProcessFolder(line.paths.front(), line.options, settings, &report);
  if (report.failed() || platform::StopSignal() != 0) return true;
  // The copy is complete once it is on disk; only then does the marker go, and then
  // the top folder may take a mode that forbids writing, and its time.
  files.Flush({&marker});
  marker.Close();
  files.Remove(plan.marker);
  CopyFolderModeAndTime(plan.source, plan.output, files);
  return true;
}

// Temporaries of `target` that a killed run left beside it.
void RemoveStaleTemporariesOf(const std::string& target, platform::FileSystem& files) {
  const fs::path named = platform::FsPath(target);
  const fs::path folder = named.has_parent_path() ? named.parent_path() : fs::path(".");
  const std::string target_name = platform::PathString(named.filename());
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (IsTempNameOf(platform::PathString(entry.path().filename()), target_name)) {
      files.RemoveStaleTemporary(platform::PathString(entry.path()));
    }
  }
}

void CopyOneFile(const CommandLine& line, const Plan& plan, ConsoleReport& report) {
  const std::string& source = line.paths.front();
  RemoveStaleTemporariesOf(plan.output, *line.settings.clean.files);
  report.OnFile(source, CleanFileInto(line.options, source, plan.output, line.settings.clean));
}

}  // namespace

int RunCleanCopy(const CommandLine& line) {
  const std::string& source = line.paths.front();
  ConsoleReport report(line, stdout, platform::StderrIsTerminal());
  report.BeginPath();
  bool finished = false;
  try {
    Plan plan;
    std::string refusal;
    if (!MakePlan(line, &plan, &refusal)) return BadUsage(refusal);
    if (!plan.folder) {
      CopyOneFile(line, plan, report);
    } else if (!CopyFolder(line, plan, report)) {
      Print(stderr, "%s%s\n", Tr(msg::kOutputBusy), plan.output.c_str());
      return kExitUsage;
    }
    finished = true;
  } catch (const CUserException&) {
  } catch (...) {
    report.Fatal(FailureText(std::current_exception(), source), source);
  }
  const bool stopped = platform::StopSignal() != 0;
  report.Finish(true, stopped);
  // Only a stop leaves nothing to mend first; after a failure the same command would
  // fail the same way until its cause is gone.
  if (stopped) {
    Print(stderr, "%s\n", Tr(msg::kCopyUnfinished));
    return kExitSignalBase + platform::StopSignal();
  }
  if (!finished || report.failed()) {
    Print(stderr, "%s\n", Tr(msg::kCopyLacksFailures));
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace gorvane::cli

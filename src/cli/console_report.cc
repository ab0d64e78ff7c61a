#include "cli/console_report.h"

#include <cinttypes>

#include "cli/diff_output.h"
#include "cli/display_text.h"
#include "cli/messages.h"
#include "errors/failure_text.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace gorvane::cli {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);

// The progress line in fewer than `columns` columns (a line that fills the last
// column would wrap on some terminals): the folder shortened in its middle, and
// when even that does not fit, the parts at the end dropped.
std::string FitProgress(const std::string& counts, const std::string& sizes, const std::string& folder,
                        std::size_t columns) {
  const std::size_t room = columns > 1 ? columns - 1 : 0;
  constexpr std::size_t kFolderMin = 12;
  std::string line = std::string(Tr(msg::kProgress)) + "  " + counts;
  if (Columns(line) > room) return FitMiddle(counts, room);
  if (Columns(line) + 2 + Columns(sizes) > room) return line;
  line += "  " + sizes;
  const std::size_t used = Columns(line) + 2;
  if (folder.empty() || used + std::min(kFolderMin, Columns(folder)) > room) return line;
  return line + "  " + FitMiddle(folder, room - used);
}

std::string Bytes(std::uint64_t n) {
  char buf[32];
  if (n < 10 * 1024) {
    std::snprintf(buf, sizeof buf, Tr(msg::kByteCount), static_cast<unsigned long long>(n));
  } else if (n < 10ull * 1024 * 1024) {
    std::snprintf(buf, sizeof buf, "%.1f KB", n / 1024.0);
  } else if (n < 10ull * 1024 * 1024 * 1024) {
    std::snprintf(buf, sizeof buf, "%.1f MB", n / (1024.0 * 1024));
  } else {
    std::snprintf(buf, sizeof buf, "%.1f GB", n / (1024.0 * 1024 * 1024));
  }
  return buf;
}

const char* LeftText(LeftReason reason) {
  switch (reason) {
    case LeftReason::kExcluded: return Tr(msg::kLeftExcluded);
    case LeftReason::kVersionControl: return Tr(msg::kLeftVersionControl);
    case LeftReason::kArchive: return Tr(msg::kLeftArchive);
    case LeftReason::kNotSelected: break;
  }
  return Tr(msg::kLeftNotSelected);
}

const char* SkipText(SkipReason reason) {
  switch (reason) {
    case SkipReason::kHardLinks: return Tr(msg::kSkippedHardLinks);
    case SkipReason::kLink: return Tr(msg::kSkippedLink);
    case SkipReason::kNotRegular: return Tr(msg::kSkippedNotRegular);
    case SkipReason::kUtf16: return Tr(msg::kSkippedUtf16);
    case SkipReason::kBinary:
    case SkipReason::kNone: break;
  }
  return Tr(msg::kSkipped);
}

}  // namespace

ConsoleReport::ConsoleReport(const CommandLine& line, std::FILE* out, bool progress)
    : line_(line), out_(out), progress_(progress && line.verbosity != Verbosity::kQuiet), arrow_(Shown("→", "->")) {}

void ConsoleReport::Line(const char* what, const std::string& path, const FileReport* sizes) {
  ClearProgress();
  if (sizes) {
    Print(out_, Tr(msg::kSizes), what, QuoteName(path).c_str(), static_cast<unsigned long long>(sizes->bytes_before),
          static_cast<unsigned long long>(sizes->bytes_after));
  } else {
    Print(out_, "%s  %s\n", what, QuoteName(path).c_str());
  }
}

bool ConsoleReport::Lists(bool dry_listing) const {
  if (line_.verbosity == Verbosity::kQuiet) return false;
  if (line_.verbosity == Verbosity::kVerbose) return true;
  return dry_listing && !line_.diff;
}

// A file that would change or be deleted: named, and written to the diff.
void ConsoleReport::Change(const char* what, const std::string& path, const FileReport* sizes) {
  if (line_.check && line_.verbosity != Verbosity::kQuiet) {
    ClearProgress();
    Print(out_, "%s\n", QuoteName(path).c_str());
  } else if (Lists(line_.settings.clean.dry_run)) {
    Line(what, path, sizes);
  }
  if (!diff_) return;
  try {
    if (sizes) {
      diff_->Changed(path);
    } else {
      diff_->Deleted(path);
    }
  } catch (...) {
    ++totals_.failures;
    failures_.push_back(EscapeText(FailureText(std::current_exception(), path), path));
  }
}

void ConsoleReport::OnLeft(const std::string& path, LeftReason reason, bool /*is_folder*/) {
  if (reason == LeftReason::kArchive) ++archives_left_out_;
  if (line_.verbosity == Verbosity::kVerbose) Line(LeftText(reason), path);
}

void ConsoleReport::OnFolder(const std::string& folder) {
  folder_ = folder;
  if (line_.verbosity == Verbosity::kVerbose) Line(Tr(msg::kFolder), folder);
}

void ConsoleReport::OnFile(const std::string& path, const FileReport& report) {
  ++done_;
  totals_.bytes_before += report.bytes_before;
  totals_.bytes_after += report.bytes_after;
  const bool verbose = line_.verbosity == Verbosity::kVerbose;
  const bool listing = Lists(line_.settings.clean.dry_run);
  switch (report.result) {
    case FileResult::kCleaned:
      ++totals_.files_cleaned;
      Change(Tr(line_.settings.clean.dry_run ? msg::kWouldChange : msg::kCleaned), path, &report);
      break;
    case FileResult::kUnchanged:
      ++totals_.files_unchanged;
      if (verbose) Line(Tr(msg::kUnchanged), path);
      break;
    case FileResult::kSkipped:
      // A copy leaves nothing out without failing: a file the walk cannot copy is one.
      if (!line_.output.empty() && report.skip == SkipReason::kNotRegular) {
        --done_;
        OnFailure(path, Tr(msg::kNotCopied) + path);
        break;
      }
      ++totals_.files_skipped;
      if (listing) Line(SkipText(report.skip), path);
      break;
  }
}

void ConsoleReport::OnDeleted(const std::string& path) {
  ++done_;
  ++totals_.archives_deleted;
  Change(Tr(line_.settings.clean.dry_run ? msg::kWouldDelete : msg::kDeleted), path, nullptr);
}

void ConsoleReport::OnCopied(const std::string& path) {
  ++totals_.files_copied;
  if (line_.verbosity == Verbosity::kVerbose) Line(Tr(msg::kCopied), path);
}

void ConsoleReport::OnTemporaryRemoved(const std::string& path) {
  ++totals_.temporaries_removed;
  const bool dry = line_.settings.clean.dry_run;
  if (Lists(dry && !line_.check)) {
    Line(Tr(dry ? msg::kWouldDelete : msg::kTemporary), path);
  }
}

void ConsoleReport::OnFailure(const std::string& path, const std::string& text) {
  ++done_;
  ++totals_.failures;
  failures_.push_back(EscapeText(text, path));
}

// Told at the end with the failures; the run goes on with the rest of the tree.
void ConsoleReport::OnFolderFailure(const std::string& folder, const std::string& text) {
  ++totals_.folders_failed;
  failures_.push_back(EscapeText(text, folder));
}

void ConsoleReport::OnProgress(std::uint64_t files_found) {
  found_ = base_found_ + files_found;
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ < kRedraw) return;
  last_draw_ = now;
  if (platform::TakeResized() || columns_ == 0) columns_ = platform::StderrColumns();
  char counts[64];
  std::snprintf(counts, sizeof counts, "%" PRIu64 "/%" PRIu64, done_, found_ > done_ ? found_ : done_);
  const std::string sizes = Bytes(totals_.bytes_before) + " " + arrow_ + " " + Bytes(totals_.bytes_after);
  const std::string text = FitProgress(counts, sizes, QuoteName(folder_), columns_);
  Print(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
  progress_shown_ = true;
}

void ConsoleReport::ClearProgress() {
  if (!progress_shown_) return;
  Print(stderr, "\r\033[K");
  std::fflush(stderr);
  progress_shown_ = false;
}

void ConsoleReport::Fatal(const std::string& text, const std::string& path) {
  ClearProgress();
  ++totals_.failures;
  std::fflush(out_);
  Print(stderr, "%s\n", EscapeText(text, path).c_str());
}

void ConsoleReport::Finish(bool summary, bool interrupted) {
  ClearProgress();
  std::fflush(out_);
  if (!failures_.empty()) {
    Print(stderr, "%s\n", Tr(msg::kFailures));
    for (const std::string& text : failures_) Print(stderr, "  %s\n", text.c_str());
  }
  // Even a quiet run says why it ended early: its exit code alone would leave the
  // reader guessing which files were done.
  if (interrupted)
    Print(summary && line_.verbosity != Verbosity::kQuiet ? out_ : stderr, "%s\n", Tr(msg::kInterrupted));
  if (!summary || line_.verbosity == Verbosity::kQuiet) return;
  // --check and --diff say what they found in their own way; the summary only when asked.
  if ((line_.check || line_.diff) && line_.verbosity != Verbosity::kVerbose) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const bool dry = line_.settings.clean.dry_run;
  if (dry) Print(out_, "%s\n", Tr(msg::kDryRunNote));
  using N = unsigned long long;
  if (line_.output.empty()) {
    Print(out_, Tr(dry ? msg::kWouldChangeCounts : msg::kCleanedCounts), N{totals_.files_cleaned},
          N{totals_.files_unchanged}, N{totals_.files_skipped}, N{totals_.archives_deleted});
  } else {
    Print(out_, Tr(msg::kCopyCleanedCounts), N{totals_.files_cleaned}, N{totals_.files_unchanged},
          N{totals_.files_skipped}, N{archives_left_out_});
    Print(out_, Tr(msg::kCopiedCount), N{totals_.files_copied});
  }
  Print(out_, Tr(msg::kByteTotals), N{totals_.bytes_before}, N{totals_.bytes_after});
  Print(out_, Tr(msg::kFailureCount), N{totals_.failures + totals_.folders_failed});
  Print(out_, Tr(msg::kTime), seconds);
  std::fflush(out_);
}

}  // namespace gorvane::cli

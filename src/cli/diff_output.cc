#include "cli/diff_output.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "cli/display_text.h"
#include "cli/messages.h"
#include "cli/unified_diff.h"
#include "errors/failure.h"
#include "platform/fs_path.h"
#include "platform/terminal.h"
#include "rewrite/source_file.h"

namespace gorvane::cli {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(platform::FsPath(path), std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    const int code = errno ? errno : EIO;
    AfxThrowFileException(CauseFromErrno(code), code, path);
  }
  return std::move(text).str();
}

// The pager's command, or empty for none: $PAGER, the system's default when it is
// unset, none when it is empty or `cat`.
std::string PagerCommand() {
  const char* pager = std::getenv("PAGER");
  if (!pager) return platform::DefaultPager();
  const std::string command = pager;
  if (command.empty() || command == "cat") return {};
  return command;
}

// "proj/" as "proj".
std::filesystem::path WithoutTrailingSeparator(std::filesystem::path path) {
  return path.has_filename() ? path : path.parent_path();
}

// As git: no colour on a terminal that says it reads none (TERM=dumb), nor where the
// user asks for none (NO_COLOR set and not empty, as no-color.org has it).
bool WantsColour() {
  const char* term = std::getenv("TERM");
  const char* no_colour = std::getenv("NO_COLOR");
  return !(term && std::string_view(term) == "dumb") && !(no_colour && *no_colour);
}

// What stands in the diff for the PATH `top` itself (see DiffName). Found once for
// each PATH: it may ask the file system.
std::string NameOfTop(const std::string& top) {
  namespace fs = std::filesystem;
  fs::path given = platform::FsPath(top).lexically_normal();
  std::string base;
  std::error_code error;
  if (given.is_relative() && (given.empty() || *given.begin() != "..")) {
    // Neither tool writes through a symbolic link: a PATH that is one, or leads through
    // one, is named by where it leads, from here when that lies below the current folder.
    const fs::path here = fs::current_path(error);
    const fs::path real = WithoutTrailingSeparator(error ? fs::path() : fs::weakly_canonical(here / given, error));
    if (!error && real != WithoutTrailingSeparator((here / given).lexically_normal())) {
      const fs::path below = real.lexically_relative(here);
      given = below.empty() ? real : below;
    }
  }
  if (given.is_relative() && (given.empty() || *given.begin() != "..")) {
    base = platform::GenericPathString(given);
  } else {
    fs::path real = fs::weakly_canonical(given, error);
    if (error) real = given;
    base = platform::PathString(WithoutTrailingSeparator(real).filename());
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base == ".") base.clear();
  return base;
}

std::string NameBelow(const std::string& top, const std::string& top_name, const std::string& path) {
  // The walk names a file by the PATH as given, a separator and the names below it.
  std::string below = platform::GenericPathString(
      platform::FsPath(path.compare(0, top.size(), top) == 0 ? path.substr(top.size()) : path));
  below.erase(0, below.find_first_not_of('/'));
  if (top_name.empty()) return below;
  return below.empty() ? top_name : top_name + "/" + below;
}

}  // namespace

std::string DiffName(const std::string& top, const std::string& path) { return NameBelow(top, NameOfTop(top), path); }

DiffOutput::DiffOutput(const CommandLine& line) : line_(line) {
  if (!platform::StdoutIsTerminal()) return;
  colour_ = WantsColour();
  const std::string command = PagerCommand();
  if (command.empty()) return;
  std::fflush(stdout);
  int error = 0;
  if (!platform::StartPager(command, &pager_process_, &error)) {
    // As git: the diff is still shown, and the user learns why it is not paged.
    Print(stderr, "%s%s\n", Tr(msg::kNoPager),
          EscapeText(CFileException(CauseFromErrno(error), error, command).Text(), command).c_str());
    return;
  }
  out_ = pager_process_.input;
  pager_ = true;
}

DiffOutput::~DiffOutput() {
  if (pager_) {
    platform::EndPager(&pager_process_);
  } else {
    std::fflush(out_);
  }
}

void DiffOutput::Write(const std::string& text) {
  if (closed_ || text.empty()) return;
  // Flushed at once into a pager, so that a pager that was quit is seen at once.
  if (!platform::WriteText(out_, text) || (pager_ && std::fflush(out_) != 0)) {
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

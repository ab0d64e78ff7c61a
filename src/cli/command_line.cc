#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <thread>

#include "cli/messages.h"
#include "platform/file.h"

namespace gorvane::cli {
namespace {

// CLI11 speaks English; the user hears the product's words, with the option or
// argument it stumbled on (the first word of its message that starts with '-').
std::string UsageError(const CLI::ParseError& e) {
  const std::string what = e.what();
  std::string word;
  for (std::size_t at = 0; at < what.size();) {
    std::size_t end = what.find_first_of(" :,", at);
    if (end == std::string::npos) end = what.size();
    if (what[at] == '-') {
      word = what.substr(at, end - at);
      break;
    }
    at = end + 1;
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const std::size_t colon = what.rfind(": ");
    return std::string(msg::kUnknownArg) + (colon == std::string::npos ? word : what.substr(colon + 2));
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) return std::string(msg::kNeedsValue) + word;
  return std::string(msg::kBadValue) + word;
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error) {
  CLI::App app("gorvane", "gorvane");
  app.set_help_flag();  // the product's own help text, in Chinese
  bool help = false, version = false, quiet = false, verbose = false;
  bool headers = false, archives = false, block = false, blank = false, spaces = false;
  unsigned codepage = platform::SystemAnsiCodePage();
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  app.add_flag("--help", help);
  app.add_flag("--version", version);
  app.add_flag("--headers", headers);
  app.add_flag("--delete-archives", archives);
  app.add_flag("--block-comments", block);
  app.add_flag("--blank-lines", blank);
  app.add_flag("--extra-spaces", spaces);
  app.add_option("--codepage", codepage)->check(CLI::Range(1u, 65535u));
  app.add_flag("-y,--yes", line->yes);
  app.add_flag("--dry-run", line->settings.clean.dry_run);
  app.add_option("-j,--jobs", jobs)->check(CLI::Range(1u, 1024u));
  app.add_flag("--keep-going", line->settings.keep_going);
  app.add_flag("--quiet", quiet);
  app.add_flag("--verbose", verbose);
  app.add_option("paths", line->paths);
  app.allow_extras(false);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    *error = UsageError(e);
    return ParseOutcome::kBadUsage;
  }
  if (help) return ParseOutcome::kHelp;
  if (version) return ParseOutcome::kVersion;
  if (line->paths.empty()) {
    *error = msg::kNoPath;
    return ParseOutcome::kBadUsage;
  }
  if (quiet && verbose) {
    *error = msg::kQuietVerbose;
    return ParseOutcome::kBadUsage;
  }
  line->options.m_bIncludeHeaders = headers;
  line->options.m_bDeleteArchives = archives;
  line->options.m_bBlockComments = block;
  line->options.m_bBlankLines = blank;
  line->options.m_bExtraSpaces = spaces;
  line->settings.clean.ansi_codepage = codepage;
  line->settings.jobs = jobs;
  line->verbosity = quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal;
  return ParseOutcome::kRun;
}

}  // namespace gorvane::cli

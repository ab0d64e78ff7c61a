#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <thread>

#include "cleaner/dbcs.h"
#include "cli/messages.h"
#include "cli/option_table.h"
#include "platform/file.h"
#include "platform/text.h"
#include "walk/file_decision.h"

namespace gorvane::cli {
namespace {

// CLI11 speaks its own English; the user hears the product's words, with the option or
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
    return std::string(Tr(msg::kUnknownArg)) + (colon == std::string::npos ? word : what.substr(colon + 2));
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    const bool twice = what.find("At Most") != std::string::npos;
    return std::string(Tr(twice ? msg::kGivenTwice : msg::kNeedsValue)) + word;
  }
  return std::string(Tr(msg::kBadValue)) + word;
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error) {
  CLI::App app("gorvane", "gorvane");
  app.set_help_flag();  // the product's own help text, in the user's language
  const std::span<const OptionSpec> table = OptionTable();
  std::vector<CLI::Option*> given;
  for (const OptionSpec& spec : table) {
    std::string names = spec.short_name ? std::string("-") + spec.short_name + ",--" : "--";
    names += spec.name;
    CLI::Option* option = spec.argument ? app.add_option(names) : app.add_flag(names)->disable_flag_override();
    if (spec.repeatable) option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    given.push_back(option);
  }
  app.add_option("paths", line->paths);
  app.allow_extras(false);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    *error = UsageError(e);
    return ParseOutcome::kBadUsage;
  }

  line->settings.clean.ansi_codepage = platform::DefaultTextCodePage(IsSupportedCodePage);
  line->settings.jobs = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (given[i]->count() == 0) continue;
    if (!table[i].argument) {
      if (!table[i].apply(*line, std::string(), error)) return ParseOutcome::kBadUsage;
      continue;
    }
    for (const std::string& value : given[i]->results()) {
      if (!table[i].apply(*line, value, error)) return ParseOutcome::kBadUsage;
      if (!table[i].repeatable) break;
    }
  }
  // Suffixes are compared lower-cased in the code page of the names.
  for (std::string& suffix : line->settings.extra_suffixes) {
    suffix = LowerCaseName(suffix, line->settings.clean.ansi_codepage);
  }
  // Their contents are a version-control system's data, never sources.
  line->settings.skip_vcs_folders = true;
  line->settings.tell_left = line->verbosity == Verbosity::kVerbose && line->settings.clean.dry_run;
  if (line->help) return ParseOutcome::kHelp;
  if (line->version) return ParseOutcome::kVersion;
  if (line->paths.empty()) {
    *error = Tr(msg::kNoPath);
    return ParseOutcome::kBadUsage;
  }
  for (const std::string& path : line->paths) {
    if (path.empty()) {
      *error = Tr(msg::kEmptyPath);
      return ParseOutcome::kBadUsage;
    }
    // The filter's text and the diff would share standard output.
    if (path == "-" && (line->check || line->diff)) {
      *error = Tr(msg::kNoStdinCheck);
      return ParseOutcome::kBadUsage;
    }
  }
  if (!line->output.empty()) {
    if (line->paths.size() != 1 || line->paths.front() == "-") {
      *error = Tr(msg::kOutputOnePath);
      return ParseOutcome::kBadUsage;
    }
    // A copy changes nothing to look at beforehand, and copies links as links.
    if (line->settings.clean.dry_run || line->settings.follow_links) {
      *error = Tr(msg::kOutputNotWith);
      return ParseOutcome::kBadUsage;
    }
  }
  return ParseOutcome::kRun;
}

}  // namespace gorvane::cli

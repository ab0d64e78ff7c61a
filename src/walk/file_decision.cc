#include "walk/file_decision.h"

#include <string>

#include "cleaner/dbcs.h"
#include "platform/text.h"
#include "rewrite/temp_name.h"

namespace gorvane {
namespace {

// Only the name is lower-cased: the folder in front of it never reaches the
// compared bytes, and a name shorter than a suffix cannot match it either way.
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string LowerCaseName(std::string_view name, unsigned ansi_codepage) {
  const DbcsTable* dbcs = DbcsTableFor(ansi_codepage);
  return platform::LowerCasePath(std::string(name), ansi_codepage, dbcs != nullptr ? dbcs->lead : nullptr);
}

FileAction DecideFile(std::string_view name, const CleanOptions& options, unsigned ansi_codepage,
                      std::span<const std::string> extra_suffixes) {
  if (IsCleanerTempName(name)) return FileAction::kStaleTemporary;
  const std::string lower = LowerCaseName(name, ansi_codepage);
  if (EndsWith(lower, ".c") || EndsWith(lower, ".cpp")) return FileAction::kClean;
  if (options.m_bIncludeHeaders && (EndsWith(lower, ".h") || EndsWith(lower, ".hpp"))) {
    return FileAction::kClean;
  }
  for (const std::string& suffix : extra_suffixes) {
    if (EndsWith(lower, suffix)) return FileAction::kClean;
  }
  // Independent of the header flag: the archive box says it deletes them.
  if (options.m_bDeleteArchives && (EndsWith(lower, ".bak") || EndsWith(lower, ".rar"))) {
    return FileAction::kDelete;
  }
  return FileAction::kLeave;
}

}  // namespace gorvane

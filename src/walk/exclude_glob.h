// Patterns that leave files and folders out of a walk, read as a .gitignore line is:
// `*` and `?` never match a '/', `[...]` is a class (`[!...]` or `[^...]` its
// complement; one never closed matches nothing), `**` between slashes spans any number of folders, a backslash takes
// the next character as it is. A pattern with a '/' before its end is anchored at
// the walked folder; one without matches a name at any depth. A trailing '/' limits
// it to folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gorvane {

class ExcludeGlob {
 public:
  explicit ExcludeGlob(std::string_view pattern);

  // `relative` is the entry's path below the walked folder, with '/' between names.
  bool Matches(std::string_view relative, bool is_folder) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;     // as the user gave it
  std::string pattern_;  // anchored, without a leading or trailing '/'
  bool folders_only_ = false;
};

// True when any of `globs` matches.
bool Excluded(const std::vector<ExcludeGlob>& globs, std::string_view relative, bool is_folder);

}  // namespace gorvane

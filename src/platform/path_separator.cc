#include "platform/path_separator.h"

#include "platform/file.h"

namespace gorvane::platform {

std::size_t FindLastByte(std::string_view text, bool (*wanted)(char), const LeadBytes* lead) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lead != nullptr && (*lead)[static_cast<unsigned char>(text[i])]) {
      ++i;  // the byte after a lead byte is half of its character
    } else if (wanted(text[i])) {
      found = i;
    }
  }
  return found;
}

std::size_t FindLastSeparator(std::string_view path) { return FindLastByte(path, IsPathSeparator, nullptr); }

bool EndsInSeparator(std::string_view path) { return !path.empty() && FindLastSeparator(path) == path.size() - 1; }

}  // namespace gorvane::platform

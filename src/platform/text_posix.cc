#include "platform/text.h"

namespace gorvane::platform {

void InstallSystemTexts() {}

std::string LowerCasePath(const std::string& path, unsigned /*codepage*/, const bool* lead_bytes) {
  std::string out = path;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (lead_bytes != nullptr && lead_bytes[c] && i + 1 < out.size()) {
      ++i;  // a trail byte may look like A-Z but is half of a character
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::string UserTextFromUtf8(const std::string& utf8) { return utf8; }
std::string UserTextFromPath(const std::string& path) { return path; }
std::string PathFromUserText(const std::string& text) { return text; }

}  // namespace gorvane::platform

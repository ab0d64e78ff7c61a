#include <iconv.h>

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

bool Utf8ToCharset(const std::string& codeset, std::string_view utf8, std::string* out) {
  const iconv_t convert = iconv_open(codeset.c_str(), "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in(utf8);
  out->assign(4 * utf8.size() + 4, '\0');
  char* from = in.data();
  char* to = out->data();
  std::size_t from_left = in.size(), to_left = out->size();
  const bool whole = iconv(convert, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1);
  iconv_close(convert);
  out->resize(out->size() - to_left);
  return whole;
}

}  // namespace gorvane::platform

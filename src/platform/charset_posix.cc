#include <iconv.h>

#include "platform/charset.h"

namespace gorvane::platform {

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

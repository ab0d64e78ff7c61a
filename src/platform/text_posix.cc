#include "platform/text.h"

#include "cleaner/dbcs.h"

namespace gorvane::platform {
namespace {

struct ProductString {
  unsigned id;
  const char* text;
};

constexpr ProductString kProductStrings[] = {
#define GV_STRING(id, text) {id, text},
#include "errors/strings.inc"
#undef GV_STRING
};

}  // namespace

bool LoadResourceString(unsigned id, std::string* text) {
  for (const ProductString& s : kProductStrings) {
    if (s.id == id) {
      *text = s.text;
      return true;
    }
  }
  return false;
}

// POSIX keeps no message table for Windows status codes.
bool SystemMessageText(long /*code*/, std::string* /*text*/) { return false; }

std::string LowerCasePath(const std::string& path, unsigned codepage) {
  const DbcsTable* dbcs = DbcsTableFor(codepage);
  std::string out = path;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (dbcs != nullptr && dbcs->lead[c] && i + 1 < out.size()) {
      ++i;  // a trail byte may look like A-Z but is half of a character
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::string UserTextFromUtf8(const std::string& utf8) { return utf8; }

}  // namespace gorvane::platform

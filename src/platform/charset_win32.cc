#include "platform/charset.h"

namespace gorvane::platform {

// The command shows its texts in UTF-8 on Windows (terminal.h), so no other set is asked for.
bool Utf8ToCharset(const std::string& /*codeset*/, std::string_view /*utf8*/, std::string* /*out*/) { return false; }

}  // namespace gorvane::platform

#include "platform/path_separator.h"

namespace gorvane::platform {

const LeadBytes* PathLeadBytes() { return nullptr; }

}  // namespace gorvane::platform

#include "platform/extended_attributes.h"

namespace gorvane::platform {

// ReplaceFileW gives the new file the replaced one's security descriptor.
void CopyExtendedAttributes(const File& /*original*/, File& /*copy*/) {}
void CopyFolderExtendedAttributes(const std::string& /*folder*/, const std::string& /*copy*/) {}

}  // namespace gorvane::platform

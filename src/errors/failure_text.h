// The user's words for any failure that leaves a cleaning.
#pragma once

#include <exception>
#include <string>

namespace gorvane {

// The failure's own text; a failure of no kind of ours (memory aside) counts as an
// unspecified error on `path`.
std::string FailureText(const std::exception_ptr& failure, const std::string& path);

}  // namespace gorvane

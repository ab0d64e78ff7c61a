// The program's arguments as the core carries paths: on Windows read as UTF-16 from the
// command line (the C library's char** holds them in the ANSI code page, where a name
// in another script is lost) and given as WTF-8, so a name that is no valid UTF-16
// comes through unchanged; on POSIX the bytes as they are.
#pragma once

#include <string>
#include <vector>

namespace gorvane::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace gorvane::platform

#include "platform/program_arguments.h"

namespace gorvane::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace gorvane::platform

// The language of the command's tests. They assert its Chinese texts, so each of their
// binaries speaks Chinese (zh_CN.UTF-8, which tools/install-deps.sh generates), and so
// does every command they start; a test may ask for another language.
#pragma once

namespace gorvane::cli::testing {

// Speaks `locale`'s language from now on, here and in the commands started from here.
void Speak(const char* locale);

}  // namespace gorvane::cli::testing

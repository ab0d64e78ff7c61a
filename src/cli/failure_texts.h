// The failure texts (errors/strings.inc, shared with the Windows program, which stays
// Chinese) in the command's catalogue, by their English words.
#pragma once

namespace gorvane::cli {

// From now on every failure speaks the user's language (see UseUserLanguage).
void UseTranslatedFailureTexts();

}  // namespace gorvane::cli

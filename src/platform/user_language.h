// The language the user reads the command's texts in. On POSIX gettext chooses it from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG and reads the compiled catalogues; Windows
// has no gettext, so the catalogues are built into the program and the same variables
// choose, or where none is set, the user's UI language.
#pragma once

#include <string>

namespace gorvane::platform {

// Chooses the language of the texts of `domain`, whose catalogues lie in
// `catalogue_dir` (ignored where they are built in). Answers the character set the
// user's texts are shown in, as nl_langinfo names it: that of the user's LC_CTYPE on
// POSIX, "UTF-8" on Windows. Call before any thread starts.
std::string UseUserLanguage(const char* domain, const std::string& catalogue_dir);

// Has the translations of `domain` given in the character set `codeset` (as ShowIn
// of the command settled on); where texts are built in, they are UTF-8 already.
void ShowTranslationsIn(const char* domain, const std::string& codeset);

// `english` in the chosen language; the text lives as long as the process.
const char* Translate(const char* domain, const char* english);

// The folder that holds the running program; empty when it cannot be told.
std::string ProgramFolder();

}  // namespace gorvane::platform

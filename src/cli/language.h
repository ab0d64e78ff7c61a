// The command's texts in the user's language, through gettext: the English written in
// the code, or its translation from the catalogue of the language the locale asks for.
#pragma once

#include <string>

// Marks English words for the catalogue's template (xgettext --keyword=N_).
#define N_(english) english

namespace gorvane::cli {

// A text of the command by its English words; shown only through Tr.
struct Msgid {
  const char* english;
};

// The text in the user's language and character set (display_text.h), stored for the
// life of the process.
const char* Tr(Msgid text);

// Takes the language from the environment as gettext reads it (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) and the catalogues from `catalogue_dir`; the failure texts follow.
// Call before any thread starts.
void UseUserLanguage(const std::string& catalogue_dir);

// Where the catalogues are, seen from the running program: the same way from its own
// folder as from the install's bin to its share/locale, so that both the installed
// command and the one in the build tree find theirs.
std::string CatalogueDir();

}  // namespace gorvane::cli

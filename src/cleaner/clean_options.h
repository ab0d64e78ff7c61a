// The option flags of a run: the first six as the dialog's check boxes hold them, the
// rest the command's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gorvane {

class KeptComments;

struct CleanOptions {
  int m_bIncludeHeaders = 0;  // .h and .hpp files are cleaned too
  int m_bDeleteArchives = 0;  // .bak and .rar files are deleted
  int m_bBlockComments = 0;   // /* */ comments are removed
  int m_bBlankLines = 0;      // blanks at line ends and empty lines are removed
  int m_bExtraSpaces = 0;     // surplus spaces are removed
  int m_bNoWrap = 0;          // kept for the dialog; nothing reads it
  int m_bKeepLicense = 0;     // /*! and //! comments, and a licence header, stay
  int m_bKeepLines = 0;       // every line keeps its number
  int m_bKeepMarkers = 0;     // comments that compilers and tools read stay
  // Comments whose text matches one of these extended regular expressions stay.
  std::vector<std::string> keep_patterns;
  // The two above, compiled once for every file; built from them where left empty.
  std::shared_ptr<const KeptComments> kept;
};

}  // namespace gorvane

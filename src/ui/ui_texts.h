// The dialogs' texts that live in code, as byte strings in code page 936.
#pragma once

namespace gorvane {

extern const char kInstructionText[];  // the status line before a folder is chosen
extern const char kBusyText[];         // the status line while a run is in progress
extern const char kBrowseTitle[];      // the folder browser's title
extern const char kTitleFontFace[];    // "黑体", the font of the titles and the path

}  // namespace gorvane

// The confirmation before folders are walked, asked on the controlling terminal (as
// sudo and ssh ask), so that it shows even when stderr goes to a file.
#pragma once

#include <string>
#include <vector>

namespace gorvane::cli {

enum class Answer { kYes, kNo, kStopped };

// Shows the folders and reads one line. Only y, yes, 确定 or 是 confirm; Enter, any
// other answer and the end of input (Ctrl-D) decline, and a refusal is answered
// with a line saying that nothing was changed. kStopped when a signal asked to stop.
Answer ConfirmFolders(const std::vector<std::string>& folders);

}  // namespace gorvane::cli

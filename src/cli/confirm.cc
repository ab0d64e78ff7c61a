#include "cli/confirm.h"

#include "cli/display_text.h"
#include "cli/messages.h"
#include "platform/prompt_terminal.h"

namespace gorvane::cli {
namespace {

bool Confirms(std::string answer) {
  while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r')) answer.pop_back();
  while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
  for (const char* yes : {"y", "Y", "yes", "Yes", "YES"})
    if (answer == yes) return true;
  // Typed in the terminal's character set.
  for (const char* yes : {"确定", "是"})
    if (answer == Shown(yes, "y")) return true;
  return false;
}

}  // namespace

Answer ConfirmFolders(const std::vector<std::string>& folders) {
  platform::PromptTerminal tty;
  std::string question = std::string(Tr(msg::kWarning)) + "\n";
  for (const std::string& folder : folders) question += "  " + QuoteName(folder) + "\n";
  tty.Say(question + Tr(msg::kConfirmPrompt));
  std::string answer;
  bool stopped = false;
  const bool line_ended = tty.ReadLine(&answer, &stopped);
  if (line_ended && Confirms(answer)) return Answer::kYes;
  // After Ctrl-D or Ctrl-C the cursor still stands behind the question.
  tty.Say(std::string(line_ended ? "" : "\n") + Tr(msg::kNothingChanged) + "\n");
  return stopped ? Answer::kStopped : Answer::kNo;
}

}  // namespace gorvane::cli

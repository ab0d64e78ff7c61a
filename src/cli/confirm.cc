#include "cli/confirm.h"

#include <cstdio>
#include <iostream>

#include "cli/messages.h"

namespace gorvane::cli {

bool ConfirmFolders(const std::vector<std::string>& folders) {
  std::fprintf(stderr, "%s\n", msg::kWarning);
  for (const std::string& folder : folders) std::fprintf(stderr, "  %s\n", folder.c_str());
  std::fputs(msg::kConfirmPrompt, stderr);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r')) answer.pop_back();
  return answer.empty() || answer == "y" || answer == "Y" || answer == "yes" || answer == "确定" ||
         answer == "是";
}

}  // namespace gorvane::cli

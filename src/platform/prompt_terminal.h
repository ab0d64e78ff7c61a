// Where a question is asked and answered: the controlling terminal (as sudo and ssh
// ask; on Windows the console, CONIN$ and CONOUT$), so that it shows even when stderr
// goes to a file; stdin and stderr where there is none to open.
#pragma once

#include <string>

namespace gorvane::platform {

class PromptTerminal {
 public:
  PromptTerminal();
  ~PromptTerminal();
  PromptTerminal(const PromptTerminal&) = delete;
  PromptTerminal& operator=(const PromptTerminal&) = delete;

  // Shows a text of the program's own (as platform::WriteText takes it).
  void Say(const std::string& text);
  // One line without its line end (in the program's encoding). False at the end of
  // input, or once a stop was asked (stop_signals.h), which `*stopped` then tells.
  bool ReadLine(std::string* line, bool* stopped);

 private:
  int fd_ = -1;
  void* in_ = nullptr;
  void* out_ = nullptr;
};

}  // namespace gorvane::platform

#include <string>
#include <vector>

#include "cli/language.h"
#include "cli/run_command.h"
#include "platform/program_arguments.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  gorvane::platform::PrepareStandardStreams();
  std::vector<std::string> arguments = gorvane::platform::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  gorvane::cli::UseUserLanguage(gorvane::cli::CatalogueDir());
  return gorvane::cli::RunCommand(static_cast<int>(arguments.size()), pointers.data());
}

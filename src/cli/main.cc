#include "cli/language.h"
#include "cli/run_command.h"

int main(int argc, char** argv) {
  gorvane::cli::UseUserLanguage(gorvane::cli::CatalogueDir());
  return gorvane::cli::RunCommand(argc, argv);
}

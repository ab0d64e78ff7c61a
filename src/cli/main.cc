#include "cli/run_command.h"

int main(int argc, char** argv) { return gorvane::cli::RunCommand(argc, argv); }

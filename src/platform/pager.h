// A pager for the command's long output, started as git starts its own.
#pragma once

#include <cstdio>
#include <string>

namespace gorvane::platform {

// The pager used when $PAGER is unset: `less` on POSIX; none on Windows, which has none.
const char* DefaultPager();

struct PagerProcess {
  std::FILE* input = nullptr;  // the pager's standard input
  long id = -1;
};

// Starts `command` (through the shell when it holds anything the shell would read,
// else as the program itself, so that a program that is not there is told here), with
// less and lv told to keep colours and quit when the text fits one screen unless the
// user set them otherwise. False with `*error` (an errno value) when it cannot start.
bool StartPager(const std::string& command, PagerProcess* pager, int* error);
// Closes the pager's input and waits until the user quits it.
void EndPager(PagerProcess* pager);

}  // namespace gorvane::platform

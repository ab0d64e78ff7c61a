#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/pager.h"

namespace gorvane::platform {
namespace {

// Answers the pipe to the pager's standard input, or -1 with the error.
int Spawn(const std::string& command, pid_t* pid, int* error) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    *error = errno;
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
  const bool shell = command.find_first_of("|&;<>()$`\\\"' \t\n*?[#~=%") != std::string::npos;
  std::string sh = "sh", c = "-c", program = command;
  char* shell_argv[] = {sh.data(), c.data(), program.data(), nullptr};
  char* direct_argv[] = {program.data(), nullptr};
  *error = shell ? posix_spawn(pid, "/bin/sh", &actions, nullptr, shell_argv, environ)
                 : posix_spawnp(pid, program.c_str(), &actions, nullptr, direct_argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[0]);
  if (*error == 0) return pipe[1];
  ::close(pipe[1]);
  return -1;
}

void Wait(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

const char* DefaultPager() { return "less"; }

bool StartPager(const std::string& command, PagerProcess* pager, int* error) {
  // What git sets for its pager: quit when the text fits one screen, keep colours.
  setenv("LESS", "FRX", 0);
  setenv("LV", "-c", 0);
  pid_t pid = -1;
  const int pipe = Spawn(command, &pid, error);
  if (pipe < 0) return false;
  std::FILE* input = ::fdopen(pipe, "w");
  if (!input) {
    *error = errno;
    ::close(pipe);
    Wait(pid);
    return false;
  }
  pager->input = input;
  pager->id = pid;
  return true;
}

void EndPager(PagerProcess* pager) {
  std::fclose(pager->input);
  pager->input = nullptr;
  Wait(static_cast<pid_t>(pager->id));
}

}  // namespace gorvane::platform

// Tests only (POSIX): what tests need POSIX calls for. A piece of a test run in a
// child process, for what must not touch the test's own process (a lower limit,
// another user, a kill at some moment), and folders nested deeper than any path the
// system takes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

namespace gorvane::testing {

// Files a test must leave free beside the ones it means to limit: the sanitizers'
// runtime opens a pipe of its own to tell whether memory can be read (UBSan's check of
// an object's type), and with none left it reports a fault that is not there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kRuntimeFiles = 2;
#else
inline constexpr int kRuntimeFiles = 0;
#endif

// Forks; the child runs `body` and exits with what it returns (125 when it throws).
// The child's pid, or -1 when there is no child.
template <typename Body>
pid_t RunInChild(Body&& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 125;
    try {
      code = std::forward<Body>(body)();
    } catch (...) {
    }
    ::_exit(code);
  }
  return pid;
}

// Waits for the child: its exit code, 128 + N when signal N ended it, -1 when it
// cannot be waited for.
inline int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Makes `levels` folders of 250-byte names, each in the one before, below `root`,
// and in the deepest a file `file` with `bytes` unless `file` is empty. Folder by
// folder, since the whole path is too long for any call. The deepest folder's path.
inline std::filesystem::path MakeDeepFolders(const std::filesystem::path& root, int levels,
                                             const std::string& file = "", const std::string& bytes = "") {
  const std::string name(250, 'd');
  std::filesystem::path deep = root;
  int fd = ::open(root.c_str(), O_DIRECTORY);
  for (int i = 0; i < levels && fd >= 0; ++i) {
    const int next = ::mkdirat(fd, name.c_str(), 0755) == 0 ? ::openat(fd, name.c_str(), O_DIRECTORY) : -1;
    ::close(fd);
    fd = next;
    deep /= name;
  }
  if (fd >= 0 && !file.empty()) {
    const int out = ::openat(fd, file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (out < 0 || ::write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      ADD_FAILURE() << "cannot write " << file << " below " << root;
    }
    if (out >= 0) ::close(out);
  }
  if (fd < 0) {
    ADD_FAILURE() << "cannot nest folders below " << root;
  } else {
    ::close(fd);
  }
  return deep;
}

}  // namespace gorvane::testing

// Starts the walk's threads. A system short of processes or memory refuses a new
// thread with std::system_error; a test's starter refuses on purpose, so that every
// place that starts one is seen to cope.
#pragma once

#include <functional>
#include <thread>

namespace gorvane {

class ThreadStarter {
 public:
  virtual ~ThreadStarter() = default;
  // A thread running `body`, or std::system_error.
  virtual std::jthread Start(std::function<void()> body);
  // The one that settings use unless a test gives its own.
  static ThreadStarter& Real();
};

}  // namespace gorvane

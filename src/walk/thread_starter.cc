#include "walk/thread_starter.h"

namespace gorvane {

std::jthread ThreadStarter::Start(std::function<void()> body) { return std::jthread(std::move(body)); }

ThreadStarter& ThreadStarter::Real() {
  static ThreadStarter real;
  return real;
}

}  // namespace gorvane

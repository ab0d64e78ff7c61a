// Where cleaned bytes go: a window of memory that the owner drains when full.
#pragma once

#include <cstddef>
#include <cstring>

namespace gorvane {

class OutBuffer {
 public:
  OutBuffer(char* begin, char* end) : begin_(begin), cur_(begin), end_(end) {}
  virtual ~OutBuffer() = default;

  void Put(char c) {
    if (cur_ == end_) Drain();
    *cur_++ = c;
  }
  void Write(const char* p, std::size_t n) {
    while (n > 0) {
      if (cur_ == end_) Drain();
      std::size_t room = static_cast<std::size_t>(end_ - cur_);
      std::size_t k = n < room ? n : room;
      std::memcpy(cur_, p, k);
      cur_ += k;
      p += k;
      n -= k;
    }
  }
  // Bytes written since the last drain.
  std::size_t pending() const { return static_cast<std::size_t>(cur_ - begin_); }
  const char* data() const { return begin_; }
  // Empties the window by handing its bytes on; afterwards the whole window is free.
  virtual void Drain() = 0;

 protected:
  void Reset(char* begin, char* end) {
    begin_ = cur_ = begin;
    end_ = end;
  }
  void Rewind() { cur_ = begin_; }

 private:
  char* begin_;
  char* cur_;
  char* end_;
};

}  // namespace gorvane

// For tests: cleaning a text that is fed in pieces of a given size, through a tiny
// output window so that draining is exercised too.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "cleaner/out_buffer.h"
#include "cleaner/text_cleaner.h"

namespace gorvane::test_support {

// Collects output through a window of kWindow bytes: by default a deliberately tiny
// one, so draining is exercised too.
template <std::size_t kWindow = 5>
class StringOut : public OutBuffer {
 public:
  StringOut() : OutBuffer(window_, window_ + sizeof(window_)) {}
  void Drain() override {
    text.append(data(), pending());
    Rewind();
  }
  std::string Take() {
    Drain();
    return std::move(text);
  }
  std::string text;

 private:
  char window_[kWindow];
};

inline std::string CleanInChunks(std::string_view text, const CleanOptions& options, const DbcsTable* dbcs,
                                 std::size_t chunk) {
  TextCleaner cleaner(options, dbcs);
  StringOut<> out;
  auto feed_from = [&](std::uint64_t offset) {
    const std::string_view part = text.substr(static_cast<std::size_t>(offset));
    for (std::size_t i = 0; i < part.size(); i += chunk)
      cleaner.Feed(part.data() + i, std::min(chunk, part.size() - i), out);
  };
  feed_from(0);
  FinishCleaning(cleaner, out, feed_from);
  return out.Take();
}

}  // namespace gorvane::test_support

// The probe passes over plain ASCII in wide steps: a byte that decides the verdict
// must be seen wherever it falls among them, and in pieces of any size.
#include "cleaner/encoding_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace gorvane {
namespace {

TEST(EncodingProbe, SeesTheDecidingBytesAtEveryOffset) {
  struct Case {
    const char* name;
    std::string bytes;
    bool zero, utf8;
  } const cases[] = {
      {"zero byte", std::string(1, '\0'), true, true}, {"UTF-8 character", "\xE4\xB8\xAD", false, true},
      {"GBK character", "\xD6\xD0", false, false},     {"lone continuation", "\x80", false, false},
      {"cut-off sequence", "\xE4\xB8", false, false},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 200; ++at) {
      const std::string text = "int a;" + std::string(at, 'x') + c.bytes + std::string(150, 'y');
      for (const std::size_t piece : {std::size_t{1}, std::size_t{17}, std::size_t{64}, text.size()}) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at) + " in pieces of " + std::to_string(piece));
        EncodingProbe probe;
        for (std::size_t i = 0; i < text.size(); i += piece)
          probe.Feed(text.data() + i, std::min(piece, text.size() - i));
        probe.Finish();
        EXPECT_EQ(probe.saw_zero(), c.zero);
        EXPECT_EQ(probe.valid_utf8(), c.utf8);
      }
    }
  }
}

}  // namespace
}  // namespace gorvane

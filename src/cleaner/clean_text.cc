#include "cleaner/clean_text.h"

#include <algorithm>
#include <stdexcept>

#include "cleaner/encoding_probe.h"
#include "cleaner/text_cleaner.h"

namespace gorvane {
namespace {

// Cleaning never lengthens a text, so the result always fits in the input's size;
// with kept lines a removed comment's line end may become a splice, two bytes or
// three for one or two, and one blank may go before the first.
std::size_t MostCleanedSize(std::size_t size, const CleanOptions& options) {
  return options.m_bKeepLines ? 2 * size + 1 : size;
}

class FixedOut : public OutBuffer {
 public:
  FixedOut(char* begin, char* end) : OutBuffer(begin, end) {}
  void Drain() override { throw std::logic_error("cleaned text grew"); }
};

}  // namespace

TextEncoding DetectEncoding(std::string_view text) {
  EncodingProbe probe;
  probe.Feed(text.data(), text.size());
  probe.Finish();
  return probe.reads_as_utf8() ? TextEncoding::kUtf8 : TextEncoding::kAnsi;
}

std::string CleanText(std::string_view text, const CleanOptions& options, unsigned ansi_codepage) {
  const DbcsTable* const ansi = DbcsTableFor(ansi_codepage);
  std::string result(MostCleanedSize(text.size(), options), '\0');
  auto clean = [&](const DbcsTable* dbcs, EncodingProbe* probe) {
    FixedOut out(result.data(), result.data() + result.size());
    TextCleaner cleaner(options, dbcs);
    // With a probe, the text is read as UTF-8 while the probe, a block ahead, finds it
    // so: each block is cleaned while the probe's pass has it in the cache, rather than
    // after a pass of its own over the whole text. False once the probe finds otherwise.
    constexpr std::size_t kBlock = 32 << 10;
    for (std::size_t i = 0; i < text.size(); i += kBlock) {
      const std::size_t n = std::min(kBlock, text.size() - i);
      if (probe != nullptr) {
        probe->Feed(text.data() + i, n);
        if (!probe->reads_as_utf8()) return false;
      }
      cleaner.Feed(text.data() + i, n, out);
    }
    if (probe != nullptr) {
      probe->Finish();
      if (!probe->reads_as_utf8()) return false;
    }
    FinishCleaning(cleaner, out, [&](std::uint64_t offset) {
      const std::string_view rest = text.substr(static_cast<std::size_t>(offset));
      cleaner.Feed(rest.data(), rest.size(), out);
    });
    result.resize(out.pending());
    return true;
  };
  // In a single-byte code page the text is read alike either way.
  if (ansi == nullptr) {
    clean(nullptr, nullptr);
    return result;
  }
  EncodingProbe probe;
  if (!clean(nullptr, &probe)) clean(ansi, nullptr);  // no UTF-8 after all: again, in the code page
  return result;
}

}  // namespace gorvane

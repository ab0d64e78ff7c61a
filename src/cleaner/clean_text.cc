#include "cleaner/clean_text.h"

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
  const DbcsTable* dbcs = DetectEncoding(text) == TextEncoding::kUtf8 ? nullptr : DbcsTableFor(ansi_codepage);
  std::string result(MostCleanedSize(text.size(), options), '\0');
  FixedOut out(result.data(), result.data() + result.size());
  TextCleaner cleaner(options, dbcs);
  auto feed_from = [&](std::uint64_t offset) {
    const std::string_view rest = text.substr(static_cast<std::size_t>(offset));
    cleaner.Feed(rest.data(), rest.size(), out);
  };
  feed_from(0);
  FinishCleaning(cleaner, out, feed_from);
  result.resize(out.pending());
  return result;
}

}  // namespace gorvane

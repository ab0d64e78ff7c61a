#include "cleaner/clean_text.h"

#include <stdexcept>

#include "cleaner/encoding_probe.h"
#include "cleaner/text_cleaner.h"

namespace gorvane {
namespace {

// Cleaning never lengthens a text, so the result always fits in the input's size.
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
  return (probe.has_bom() || probe.valid_utf8()) ? TextEncoding::kUtf8 : TextEncoding::kAnsi;
}

std::string CleanText(std::string_view text, const CleanOptions& options, unsigned ansi_codepage) {
  const DbcsTable* dbcs =
      DetectEncoding(text) == TextEncoding::kUtf8 ? nullptr : DbcsTableFor(ansi_codepage);
  std::string result(text.size(), '\0');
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

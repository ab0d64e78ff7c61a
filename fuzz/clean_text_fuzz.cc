// Checks the cleaner's invariants on arbitrary bytes: never longer, the same result
// whatever the chunk size, stable under a second cleaning, and the token stream and
// directive lines kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cleaner/clean_text.h"
#include "cleaner/reference_tokenizer.h"
#include "cleaner/text_cleaner.h"

namespace {

using gorvane::CleanOptions;
using gorvane::DbcsTable;

class StringOut : public gorvane::OutBuffer {
 public:
  StringOut() : OutBuffer(window_, window_ + sizeof(window_)) {}
  void Drain() override {
    text.append(data(), pending());
    Rewind();
  }
  std::string text;

 private:
  char window_[64];
};

std::string Clean(std::string_view text, const CleanOptions& options, const DbcsTable* dbcs, std::size_t chunk) {
  gorvane::TextCleaner cleaner(options, dbcs);
  StringOut out;
  auto feed = [&](std::string_view part) {
    for (std::size_t i = 0; i < part.size(); i += chunk)
      cleaner.Feed(part.data() + i, std::min(chunk, part.size() - i), out);
  };
  feed(text);
  if (!cleaner.Finish(out)) {
    feed(text.substr(cleaner.replay_from()));
    cleaner.Finish(out);
  }
  out.Drain();
  return out.text;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the options, the code page and a chunk size.
  const std::uint8_t control = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  CleanOptions options;
  options.m_bBlockComments = control & 1;
  options.m_bBlankLines = (control >> 1) & 1;
  options.m_bExtraSpaces = (control >> 2) & 1;
  static const unsigned kCodepages[] = {936, 950, 932, 1252};
  const unsigned codepage = kCodepages[(control >> 3) & 3];
  const std::size_t chunk = 1 + (control >> 5);

  const DbcsTable* dbcs = gorvane::DetectEncoding(text) == gorvane::TextEncoding::kUtf8
                              ? nullptr
                              : gorvane::DbcsTableFor(codepage);
  const std::string whole = Clean(text, options, dbcs, text.size() + 1);
  Check(whole.size() <= text.size());
  Check(whole == gorvane::CleanText(text, options, codepage));
  Check(Clean(text, options, dbcs, chunk) == whole);
  Check(Clean(whole, options, dbcs, whole.size() + 1) == whole);
  Check(gorvane::test_support::Tokenizer(whole, dbcs).Run() ==
        gorvane::test_support::Tokenizer(text, dbcs).Run());
  return 0;
}

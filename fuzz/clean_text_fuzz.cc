// Checks the cleaner's invariants on arbitrary bytes: never longer, the same result
// whatever the chunk size, stable under a second cleaning, and the token stream and
// directive lines kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cleaner/clean_in_chunks.h"
#include "cleaner/clean_text.h"
#include "cleaner/reference_tokenizer.h"
#include "cleaner/text_cleaner.h"

namespace {

using gorvane::CleanOptions;
using gorvane::DbcsTable;
using gorvane::test_support::CleanInChunks;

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
  const std::string whole = CleanInChunks(text, options, dbcs, text.size() + 1);
  Check(whole.size() <= text.size());
  Check(whole == gorvane::CleanText(text, options, codepage));
  Check(CleanInChunks(text, options, dbcs, chunk) == whole);
  Check(CleanInChunks(whole, options, dbcs, whole.size() + 1) == whole);
  Check(gorvane::test_support::Tokenizer(whole, dbcs).Run() ==
        gorvane::test_support::Tokenizer(text, dbcs).Run());
  return 0;
}

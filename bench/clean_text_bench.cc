// Throughput of the cleaner on a realistic source text, for each option set, and of
// the naive passes on a smaller text for comparison.
#include <benchmark/benchmark.h>

#include "cleaner/clean_text.h"
#include "cleaner/text_cleaner.h"
#include "naive_passes.h"
#include "rewrite/source_file.h"
#include "source_corpus.h"

namespace gorvane::bench {
namespace {

CleanOptions OptionSet(int index) {
  CleanOptions o;
  o.m_bBlockComments = index == 1 || index == 4 || index >= 6;
  o.m_bBlankLines = index == 2 || index == 4 || index >= 6;
  o.m_bExtraSpaces = index == 3 || index == 4 || index == 7;
  o.m_bKeepLicense = index == 5 || index == 7;
  o.m_bKeepLines = index >= 6 && index != 8;
  if (index == 8) o.m_bKeepMarkers = 1;
  return o;
}

const char* const kSetNames[] = {"default",
                                 "block_comments",
                                 "blank_lines",
                                 "extra_spaces",
                                 "all",
                                 "keep_license",
                                 "keep_lines_block_blank",
                                 "all_kept",
                                 "keep_markers_block_blank"};

void BM_CleanText(benchmark::State& state) {
  static const std::string text = MakeSourceText(8 << 20);
  const CleanOptions options = OptionSet(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CleanText(text, options));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(kSetNames[state.range(0)]);
}
BENCHMARK(BM_CleanText)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// The streaming cleaner as the file rewrite drives it: 1 MiB chunks into one reused
// output window, so no allocation is measured.
class DiscardOut : public OutBuffer {
 public:
  explicit DiscardOut(std::string& window) : OutBuffer(window.data(), window.data() + window.size()) {}
  void Drain() override { Rewind(); }
};

void BM_TextCleaner(benchmark::State& state) {
  static const std::string text = MakeSourceText(8 << 20);
  const CleanOptions options = OptionSet(static_cast<int>(state.range(0)));
  std::string window(1 << 20, '\0');
  for (auto _ : state) {
    DiscardOut out(window);
    TextCleaner cleaner(options, nullptr);
    auto feed_from = [&](std::uint64_t from) {
      for (std::size_t i = static_cast<std::size_t>(from); i < text.size(); i += kChunkSize)
        cleaner.Feed(text.data() + i, std::min(kChunkSize, text.size() - i), out);
    };
    feed_from(0);
    FinishCleaning(cleaner, out, feed_from);
    benchmark::DoNotOptimize(out.pending());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(kSetNames[state.range(0)]);
}
BENCHMARK(BM_TextCleaner)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_NaivePasses(benchmark::State& state) {
  static const std::string text = MakeSourceText(1 << 20);
  const CleanOptions options = OptionSet(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(NaivePasses(text, options));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(kSetNames[state.range(0)]);
}
BENCHMARK(BM_NaivePasses)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace gorvane::bench

BENCHMARK_MAIN();

// Throughput of the cleaner on a realistic source text, for each option set, and of
// the naive passes on a smaller text for comparison.
#include <benchmark/benchmark.h>

#include "cleaner/clean_text.h"
#include "naive_passes.h"
#include "source_corpus.h"

namespace gorvane::bench {
namespace {

CleanOptions OptionSet(int index) {
  CleanOptions o;
  o.m_bBlockComments = index == 1 || index == 4;
  o.m_bBlankLines = index == 2 || index == 4;
  o.m_bExtraSpaces = index == 3 || index == 4;
  return o;
}

const char* const kSetNames[] = {"default", "block_comments", "blank_lines", "extra_spaces", "all"};

void BM_CleanText(benchmark::State& state) {
  static const std::string text = MakeSourceText(8 << 20);
  const CleanOptions options = OptionSet(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CleanText(text, options));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(kSetNames[state.range(0)]);
}
BENCHMARK(BM_CleanText)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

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

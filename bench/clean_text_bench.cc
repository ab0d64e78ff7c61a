// Throughput of the cleaner on a realistic source text, for each option set, and of
// the naive passes on a smaller text for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

// The floor for the cases above: copying the same text once, in the same run, so
// that figures from different machines compare as a ratio to it.
void BM_Memcpy(benchmark::State& state) {
  static const std::string text = MakeSourceText(8 << 20);
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Real headers, each cleaned as a text of its own: the installed C++ library's by
// default, or those under $GORVANE_BENCH_HEADERS; up to 32 MiB of them.
const std::vector<std::string>& Headers() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    const char* dir = std::getenv("GORVANE_BENCH_HEADERS");
    std::error_code ec;
    std::size_t total = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(dir != nullptr ? dir : "/usr/include/c++", ec);
         !ec && it != std::filesystem::recursive_directory_iterator() && total < (32u << 20); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      total += text.size();
      if (!text.empty()) out.push_back(std::move(text));
    }
    return out;
  }();
  return texts;
}

std::int64_t TotalSize(const std::vector<std::string>& texts) {
  std::int64_t n = 0;
  for (const std::string& t : texts) n += static_cast<std::int64_t>(t.size());
  return n;
}

void BM_CleanHeaders(benchmark::State& state) {
  const std::vector<std::string>& texts = Headers();
  if (texts.empty()) {
    state.SkipWithError("no headers found");
    return;
  }
  const CleanOptions options = OptionSet(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const std::string& t : texts) benchmark::DoNotOptimize(CleanText(t, options));
  state.SetBytesProcessed(state.iterations() * TotalSize(texts));
  state.SetLabel(kSetNames[state.range(0)]);
}
BENCHMARK(BM_CleanHeaders)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_MemcpyHeaders(benchmark::State& state) {
  const std::vector<std::string>& texts = Headers();
  std::vector<std::string> copies;
  for (const std::string& t : texts) copies.emplace_back(t.size(), '\0');
  for (auto _ : state) {
    for (std::size_t i = 0; i < texts.size(); ++i) std::memcpy(copies[i].data(), texts[i].data(), texts[i].size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * TotalSize(texts));
}
BENCHMARK(BM_MemcpyHeaders)->Unit(benchmark::kMillisecond);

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

// Writes about N megabytes of the benchmark source text to stdout.
#include <cstdio>
#include <cstdlib>

#include "source_corpus.h"

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  // Made in pieces, so that a large text never sits in memory whole.
  for (std::size_t i = 0; i < megabytes; ++i) {
    const std::string piece = gorvane::bench::MakeSourceText(1u << 20);
    if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

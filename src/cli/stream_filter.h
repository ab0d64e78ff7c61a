// Standard input cleaned to standard output as it streams, in bounded memory.
#pragma once

#include <atomic>
#include <cstddef>

#include "cleaner/clean_options.h"
#include "rewrite/source_file.h"

namespace gorvane::cli {

struct FilterSettings {
  CleanOptions options;
  unsigned ansi_codepage = 936;
  std::size_t chunk_size = kChunkSize;
  // What follows the "/*" of an unclosed comment is held in memory up to this, and
  // beyond it in an unnamed temporary file.
  std::size_t hold_in_memory = 16u << 20;
  const std::atomic<bool>* stop = nullptr;
};

enum class FilterEnd {
  kDone,
  kStopped,       // `stop` was set
  kOutputClosed,  // the reader went away (EPIPE)
  // The text was told from its first chunk, as a file's first pass tells it; these
  // later bytes contradict that, and what was written cannot be taken back.
  kLateZeroByte,
  kLateNotUtf8,
};

// The bytes of the first chunk, which tells the encoding: at least the two bytes of a
// UTF-16 byte-order mark.
inline std::size_t FirstChunkSize(const FilterSettings& s) {
  const std::size_t chunk = s.chunk_size > 0 ? s.chunk_size : kChunkSize;
  return chunk > 2 ? chunk : 2;
}

// Cleans `in` to `out`. The encoding and whether the text holds a zero byte or starts
// with a UTF-16 byte-order mark (then it passes unchanged) follow the first chunk, so a
// text of up to one chunk comes out exactly as its file would. Throws CFileException (naming standard input or output)
// when a read or write fails.
FilterEnd FilterStream(int in, int out, const FilterSettings& settings);

// Tests only: when set, asked before each read and write of the stream ("read",
// "write"); a nonzero result is taken as the errno of a failure.
inline int (*g_stream_fault_for_testing)(const char* operation) = nullptr;

}  // namespace gorvane::cli

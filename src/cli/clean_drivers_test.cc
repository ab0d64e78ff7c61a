// The four ways a text gets cleaned read it in different pieces and feed the cleaner
// again from different places when it asks: the standard-input filter (a stream read
// once, with the bytes a replay may need held aside), the file rewrite (which seeks
// back), the dry run that hands --diff its cleaned text, and CleanText (the whole text
// in memory). Whatever the pieces, all four must give the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cleaner/clean_invariants.h"
#include "cleaner/clean_text.h"
#include "cleaner/encoding_probe.h"
#include "cleaner/kept_comments.h"
#include "cli/stream_filter.h"
#include "platform/file_system.h"
#include "platform/scratch_folder.h"
#include "rewrite/source_file.h"

namespace gorvane::cli {
namespace {

using test_support::Shown;

// Short C fragments, chosen for what is hard to cut.
const char* const kFragments[] = {
    // Code, literals and what may open a comment.
    "int a;", " ", "\t", "\n", "\r\n", "\r", "x", "y = 1;", ",", "'", "\"", "/", "*", "//", "/*", "*/",
    // Splices in each line-end form, alone and inside and around comments.
    "\\", "\\\n", "\\\r\n", "\\\r", "\\ \n", "\\\t\r\n", "*\\\n/", "/\\\r\n/", "/\\\n*", "/* d \\\n e */",
    "/* f \r\n g */",
    // Line comments that splices continue.
    "// a \\\n", "// b \\\r\n", "// c \\\r",
    // Comments kept by markers, a pattern or kept licences.
    "// fall through\n", "/* FALLTHROUGH */", "// NOLINT\n", "NOLINT", "/* TICKET-7 */", "// TICKET-12 \\\n more\n",
    "//! bang\n", "/*! bang */",
    // Raw strings, escapes and directives.
    "R\"x(", ")x\"", "R\"(/*)\"", "\"/*s\\\"*/\"", "'\\''", "#define M(a) a ", "#include <a//b.h>\n", "#if X // c\n"};
// GBK bytes (one with a trail byte '\\') and UTF-8.
const char* const kUtf8[] = {"\xE4\xB8\xAD", "\xC3\xA9", "// \xE6\x96\x87 \\\n"};
const char* const kGbk[] = {"\xD6\xD0", "\x81\x5C", "// \xB1\x5C\n", "/* \xD6\x5C */"};
// What may open a text: licence comments, which kept licences keep, and a byte-order mark.
const char* const kOpenings[] = {"/* Copyright (c) 2024 Someone */\n", "// SPDX-License-Identifier: MIT\n",
                                 "/*\n * Licensed under the MIT licence \\\n */\n", "\xEF\xBB\xBF",
                                 "\xEF\xBB\xBF// licence\r\n"};

std::string GeneratedText(std::mt19937& rng) {
  std::string text;
  if (rng() % 3 == 0) text = kOpenings[rng() % std::size(kOpenings)];
  const bool gbk = rng() % 4 == 0;
  for (int k = static_cast<int>(rng() % 24); k > 0; --k) {
    const unsigned pick = rng() % 16;
    if (pick == 0) {
      text += gbk ? kGbk[rng() % std::size(kGbk)] : kUtf8[rng() % std::size(kUtf8)];
    } else if (pick == 1) {
      text.append(1 + rng() % 90, 'y');  // runs a comment or literal over a piece's end
    } else {
      text += kFragments[rng() % std::size(kFragments)];
    }
  }
  return text;
}

// Bits: block comments, blank lines, extra spaces, kept licences, kept lines, kept
// markers, kept by a pattern.
constexpr int kOptionSets = 1 << 7;

CleanOptions OptionsOf(int flags) {
  CleanOptions options;
  options.m_bBlockComments = flags & 1;
  options.m_bBlankLines = (flags >> 1) & 1;
  options.m_bExtraSpaces = (flags >> 2) & 1;
  options.m_bKeepLicense = (flags >> 3) & 1;
  options.m_bKeepLines = (flags >> 4) & 1;
  options.m_bKeepMarkers = (flags >> 5) & 1;
  if ((flags >> 6) & 1) options.keep_patterns = {"TICKET-[0-9]+"};
  PatternError error{};
  std::size_t which = 0;
  options.kept = KeptComments::Make(options.m_bKeepMarkers != 0, options.keep_patterns, &error, &which);
  return options;
}

// Syncing each rewrite to disk would take most of the test's time and proves nothing here.
class UnsyncedFileSystem : public platform::RealFileSystem {
 public:
  void Flush(const std::vector<platform::File*>&) override {}
};

// The option sets and piece sizes to check a text with. The filter is cheap to run
// and takes many; a rewrite makes files and takes fewer.
struct Trial {
  std::vector<int> flags;  // the rewrites take the first only
  std::vector<std::size_t> filter_chunks;
  std::vector<std::size_t> rewrite_chunks;
};

class CleanDrivers : public testing::ScratchFolder {
 protected:
  void Check(const std::string& text, const Trial& trial) {
    SCOPED_TRACE("text \"" + Shown(text) + "\"");
    for (int flags : trial.flags) {
      SCOPED_TRACE("flags " + std::to_string(flags));
      const CleanOptions options = OptionsOf(flags);
      const std::string expected = CleanText(text, options);
      for (std::size_t chunk : trial.filter_chunks) {
        ASSERT_EQ(Filtered(text, options, chunk), expected) << "filter, chunk " << chunk;
      }
      for (std::size_t chunk : flags == trial.flags[0] ? trial.rewrite_chunks : std::vector<std::size_t>{}) {
        ASSERT_EQ(Rewritten(text, options, chunk, true), expected) << "dry run for --diff, chunk " << chunk;
        ASSERT_EQ(Rewritten(text, options, chunk, false), expected) << "in place, chunk " << chunk;
      }
    }
  }

  // The filter tells the encoding from its first piece; a text that only later shows
  // it is not UTF-8 ends in a failure the command reports, and is left out here.
  std::string Filtered(const std::string& text, const CleanOptions& options, std::size_t chunk) {
    FilterSettings settings;
    settings.options = options;
    settings.chunk_size = chunk;
    settings.hold_in_memory = chunk % 8 == 1 ? 0 : 1 << 20;  // held bytes in a file at times
    // The same two unnamed files for every run: making files is what costs here.
    const int in = fileno(in_), out = fileno(out_);
    EXPECT_EQ(ftruncate(in, 0) | ftruncate(out, 0), 0);
    EXPECT_EQ(pwrite(in, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    lseek(in, 0, SEEK_SET);
    lseek(out, 0, SEEK_SET);
    const FilterEnd end = FilterStream(in, out, settings);
    std::string result(static_cast<std::size_t>(lseek(out, 0, SEEK_CUR)), '\0');
    EXPECT_EQ(pread(out, result.data(), result.size(), 0), static_cast<ssize_t>(result.size()));
    if (end == FilterEnd::kLateNotUtf8) {
      EncodingProbe probe;
      probe.Feed(text.data(), std::min(FirstChunkSize(settings), text.size()));
      EXPECT_TRUE(probe.reads_as_utf8() && DetectEncoding(text) != TextEncoding::kUtf8);
      return CleanText(text, options);
    }
    EXPECT_EQ(end, FilterEnd::kDone);
    return result;
  }

  // In place, or (describe) the cleaned text that a dry run gives --diff.
  std::string Rewritten(const std::string& text, const CleanOptions& options, std::size_t chunk, bool describe) {
    const std::string path = Make("a.c", text);
    CleanSettings settings;
    settings.chunk_size = chunk;
    settings.files = &files_;
    if (!describe) {
      CleanSourceFile(options, path, settings);
      return Slurp(path);
    }
    std::string after = text;
    settings.dry_run = true;
    settings.describe = [&](const std::string&, std::string_view, std::string_view cleaned) { after = cleaned; };
    CleanSourceFile(options, path, settings);
    return after;
  }

  void TearDown() override {
    std::fclose(in_);
    std::fclose(out_);
    ScratchFolder::TearDown();
  }

  UnsyncedFileSystem files_;
  std::FILE* in_ = std::tmpfile();
  std::FILE* out_ = std::tmpfile();
};

// Every option set comes up for 8 texts in the filter and 1 in the rewrites, in
// pieces of 1 to 64 bytes and of a few kilobytes.
TEST_F(CleanDrivers, GiveTheSameBytesForGeneratedTexts) {
  std::mt19937 rng(20261218);
  for (int round = 0; round < kOptionSets; ++round) {
    const std::string text = GeneratedText(rng);
    Trial trial;
    for (int k = 0; k < 8; ++k) trial.flags.push_back((round + k * kOptionSets / 8) % kOptionSets);
    trial.filter_chunks = {4096};
    for (int k = 0; k < 4; ++k) trial.filter_chunks.push_back(1 + rng() % 64);
    trial.rewrite_chunks = {round % 2 ? std::size_t{4096} : 1 + rng() % 64};
    Check(text, trial);
    if (HasFatalFailure()) return;
  }
}

// A small text cut at every offset, for every option set.
TEST_F(CleanDrivers, GiveTheSameBytesWhereverASmallTextIsCut) {
  std::mt19937 rng(18);
  // First a line comment that splices continue past a cut, with code behind it.
  std::string text = "int // a \\\r\nyy\nint q; /* b \\\n */ x // c \\\nd";
  for (int round = 0; round < 3; ++round, text = GeneratedText(rng).substr(0, 60)) {
    Trial trial;
    // The rewrites with kept lines and everything else removed.
    trial.flags = {kOptionSets - 1 - 8};
    for (int flags = 0; flags < kOptionSets; ++flags)
      if (flags != trial.flags[0]) trial.flags.push_back(flags);
    for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) trial.filter_chunks.push_back(chunk);
    if (round == 0) trial.rewrite_chunks = trial.filter_chunks;
    Check(text, trial);
    if (HasFatalFailure()) return;
  }
}

TEST_F(CleanDrivers, GiveTheSameBytesForRealFiles) {
  namespace fs = std::filesystem;
  const fs::path root = GORVANE_SOURCE_DIR;
  std::vector<fs::path> files = {root / "src/cleaner/text_cleaner.cc", root / "src/cli/unified_diff.cc"};
  // Files with a zero byte are left as they are, by rules of their own.
  for (const auto& e : fs::directory_iterator(root / "fuzz/corpus"))
    if (Slurp(e.path().string()).find('\0') == std::string::npos) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  Trial trial;
  for (int flags = 0; flags < kOptionSets; flags += 9) trial.flags.push_back(flags);
  trial.filter_chunks = {7, 61, 4096};
  trial.rewrite_chunks = {61};
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    Check(Slurp(file.string()), trial);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace gorvane::cli

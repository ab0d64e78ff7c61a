#include "cli/stream_filter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "cleaner/clean_text.h"
#include "cleaner/encoding_probe.h"
#include "cli/held_bytes.h"
#include "errors/failure.h"

namespace gorvane::cli {
namespace {

// An unnamed file holding `text`, read from its start.
int InputFile(const std::string& text) {
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  const int fd = dup(fileno(f));
  std::fclose(f);
  lseek(fd, 0, SEEK_SET);
  return fd;
}

struct Filtered {
  FilterEnd end;
  std::string out;
};

Filtered Filter(const std::string& text, const FilterSettings& settings) {
  const int in = InputFile(text);
  const int out = InputFile("");
  const FilterEnd end = FilterStream(in, out, settings);
  std::string result;
  lseek(out, 0, SEEK_SET);
  char buf[4096];
  for (ssize_t k; (k = read(out, buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(k));
  close(in);
  close(out);
  return {end, result};
}

// As a file's first pass tells it: a character cut off by the chunk's end still fits.
bool FirstChunkUtf8(const std::string& text, const FilterSettings& settings) {
  EncodingProbe probe;
  probe.Feed(text.data(), std::min(FirstChunkSize(settings), text.size()));
  return probe.reads_as_utf8();
}

FilterSettings Small(std::size_t chunk, std::size_t hold, bool block) {
  FilterSettings s;
  s.options.m_bBlockComments = block;
  s.options.m_bBlankLines = block;
  s.chunk_size = chunk;
  s.hold_in_memory = hold;
  return s;
}

// Whatever the chunk and the memory for held bytes, the stream comes out as the
// whole text cleaned at once. Texts end inside comments, literals and splices, so
// that the held bytes of an unclosed comment are replayed from memory and from the file;
// a line comment that ends in a backslash and blanks stays, and is read again too, and
// so does a comment kept by its text.
TEST(StreamFilter, SameAsCleaningTheWholeText) {
  std::mt19937 rng(7);
  const char* pieces[] = {"int a; ",  "// line\n",      "/* block */", "/* ",     "*/",
                          "\"s/*\" ", "\\\n",           "\r\n",        "  ",      "\t",
                          "中文 ",    "\xD6\xD0\x5C\n", "x",           "'*'",     "/",
                          "*",        "// kept \\ \n",  "\r",          "NOLINT ", "FALLTHRU"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    const bool block = round % 2 == 0;
    for (auto [chunk, hold] : {std::pair<std::size_t, std::size_t>{1, 0}, {3, 4}, {7, 1 << 20}, {64, 5}}) {
      FilterSettings s = Small(chunk, hold, block);
      s.options.m_bKeepMarkers = round % 3 == 0;
      Filtered f = Filter(text, s);
      // A text longer than a chunk is read in the encoding of its first chunk; where
      // the rest contradicts it the filter says so.
      if (text.size() >= chunk && FirstChunkUtf8(text, s) != (DetectEncoding(text) == TextEncoding::kUtf8)) {
        ASSERT_EQ(f.end, FilterEnd::kLateNotUtf8) << text;
        continue;
      }
      ASSERT_EQ(f.end, FilterEnd::kDone) << text;
      ASSERT_EQ(f.out, CleanText(text, s.options)) << "chunk " << chunk << " hold " << hold << "\n" << text;
    }
  }
}

TEST(StreamFilter, ZeroBytesAndEncodingFollowTheFirstChunk) {
  const FilterSettings s = Small(8, 1 << 20, true);
  const std::string binary = std::string("a\0 // b\n/* c */", 15);
  EXPECT_EQ(Filter(binary, s).out, binary);  // passes unchanged
  // A GBK text whose first chunk already is not UTF-8: its trail byte 0x5C is no splice.
  const std::string gbk = "\xD6\xD0//\xB1\x5C\nint b;\n";
  EXPECT_EQ(Filter(gbk, s).out, "\xD6\xD0\nint b;\n");
  // What a later chunk shows cannot undo what was written: the run says so.
  EXPECT_EQ(Filter("int a; // note\n" + std::string("x\0", 2), s).end, FilterEnd::kLateZeroByte);
  EXPECT_EQ(Filter("int a; // note\n\xB1\x5C\n", s).end, FilterEnd::kLateNotUtf8);
}

// A comment left open over many megabytes stays in bounded memory: the bytes behind
// its "/*" go to an unnamed file once past the limit, and come back unchanged.
TEST(StreamFilter, LongUnclosedCommentIsHeldOnDisk) {
  std::string text = "int a; // x\n/*";
  std::mt19937 rng(3);
  while (text.size() < (24u << 20)) text += static_cast<char>('a' + rng() % 26);
  const FilterSettings s = Small(1 << 16, 1 << 20, true);
  const int in = InputFile(text);
  const int out = InputFile("");
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  ASSERT_EQ(FilterStream(in, out, s), FilterEnd::kDone);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes more at the peak";
  std::string result(text.size() + 1, '\0');
  result.resize(static_cast<std::size_t>(pread(out, result.data(), result.size(), 0)));
  close(in);
  close(out);
  EXPECT_TRUE(result == CleanText(text, s.options)) << result.substr(0, 40);
}

struct Fault {
  const char* stream_op;  // failing stream operation, or nullptr
  const char* held_op;    // failing operation on the held bytes' file, or nullptr
  int code;
  FilterEnd end;     // when no failure is thrown
  std::string text;  // the failure's text, when one is thrown
};

const Fault* g_fault = nullptr;

TEST(StreamFilter, FailuresAreNeverSuccess) {
  const Fault rows[] = {
      {"read", nullptr, EIO, FilterEnd::kDone, "访问 标准输入 时遇到硬件 I/O 错误。"},
      {"write", nullptr, ENOSPC, FilterEnd::kDone, "访问 标准输出 时磁盘已满。"},
      {"write", nullptr, EPIPE, FilterEnd::kOutputClosed, ""},
      {nullptr, "open", EACCES, FilterEnd::kDone, "对 标准输入的临时文件 的访问被拒绝。"},
      {nullptr, "write", ENOSPC, FilterEnd::kDone, "访问 标准输入的临时文件 时磁盘已满。"},
      {nullptr, "read", EIO, FilterEnd::kDone, "访问 标准输入的临时文件 时遇到硬件 I/O 错误。"},
  };
  g_stream_fault_for_testing = [](const char* op) {
    return g_fault->stream_op && std::string(op) == g_fault->stream_op ? g_fault->code : 0;
  };
  g_held_fault_for_testing = [](const char* op) {
    return g_fault->held_op && std::string(op) == g_fault->held_op ? g_fault->code : 0;
  };
  const std::string text = "int a; // x\n/* open to the end " + std::string(200, 'z');
  for (const Fault& row : rows) {
    g_fault = &row;
    std::string thrown;
    FilterEnd end = FilterEnd::kDone;
    try {
      end = Filter(text, Small(16, 32, true)).end;
    } catch (const CException& e) {
      thrown = e.Text();
    }
    EXPECT_EQ(thrown, row.text) << row.code;
    if (row.text.empty()) {
      EXPECT_EQ(end, row.end);
    }
  }
  g_stream_fault_for_testing = nullptr;
  g_held_fault_for_testing = nullptr;
}

}  // namespace
}  // namespace gorvane::cli

#include "cli/stream_filter.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "cleaner/dbcs.h"
#include "cleaner/encoding_probe.h"
#include "cleaner/out_buffer.h"
#include "cleaner/text_cleaner.h"
#include "cli/held_bytes.h"
#include "cli/messages.h"
#include "errors/failure.h"
#include "platform/descriptor_io.h"

namespace gorvane::cli {
namespace {

struct Stopped {};
struct OutputClosed {};

int Fault(const char* operation) { return g_stream_fault_for_testing ? g_stream_fault_for_testing(operation) : 0; }

bool StopAsked(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// One read; 0 at the end. A read cut short by a signal is tried again unless the
// signal asked to stop.
std::size_t ReadSome(int fd, char* p, std::size_t n, const std::atomic<bool>* stop) {
  for (;;) {
    if (int fault = Fault("read")) AfxThrowFileException(CauseFromErrno(fault), fault, Tr(msg::kStdinName));
    const long k = platform::ReadDescriptor(fd, p, n);
    if (k >= 0) return static_cast<std::size_t>(k);
    if (errno != EINTR) AfxThrowFileException(CauseFromErrno(errno), errno, Tr(msg::kStdinName));
    if (StopAsked(stop)) throw Stopped{};
  }
}

// Reads until `n` bytes or the end; fewer than `n` means the end was met.
std::size_t ReadFull(int fd, char* p, std::size_t n, const std::atomic<bool>* stop) {
  std::size_t got = 0;
  while (got < n) {
    const std::size_t k = ReadSome(fd, p + got, n - got, stop);
    if (k == 0) break;
    got += k;
  }
  return got;
}

void WriteAll(int fd, const char* p, std::size_t n, const std::atomic<bool>* stop) {
  while (n > 0) {
    if (int fault = Fault("write")) {
      if (fault == EPIPE) throw OutputClosed{};
      AfxThrowFileException(CauseFromErrno(fault), fault, Tr(msg::kStdoutName));
    }
    const long k = platform::WriteDescriptor(fd, p, n);
    if (k < 0 && errno == EINTR) {
      if (StopAsked(stop)) throw Stopped{};
      continue;
    }
    if (k < 0 && errno == EPIPE) throw OutputClosed{};
    if (k < 0) AfxThrowFileException(CauseFromErrno(errno), errno, Tr(msg::kStdoutName));
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

class FdOut final : public OutBuffer {
 public:
  FdOut(int fd, char* begin, char* end, const std::atomic<bool>* stop) : OutBuffer(begin, end), fd_(fd), stop_(stop) {}
  void Drain() override {
    WriteAll(fd_, data(), pending(), stop_);
    Rewind();
  }

 private:
  int fd_;
  const std::atomic<bool>* stop_;
};

// A text with a zero byte or a UTF-16 byte-order mark passes unchanged, as such files
// are left alone on disk.
void CopyRest(int in, int out, char* buffer, std::size_t size, const std::atomic<bool>* stop) {
  while (std::size_t n = ReadSome(in, buffer, size, stop)) {
    WriteAll(out, buffer, n, stop);
    if (StopAsked(stop)) throw Stopped{};
  }
}

FilterEnd Filter(int in, int out, const FilterSettings& s) {
  const std::size_t chunk = s.chunk_size > 0 ? s.chunk_size : kChunkSize;
  const std::size_t first = FirstChunkSize(s);
  platform::WidenPipe(in, chunk);
  platform::WidenPipe(out, chunk);
  auto input = std::make_unique_for_overwrite<char[]>(first);
  auto window = std::make_unique_for_overwrite<char[]>(chunk);
  FdOut sink(out, window.get(), window.get() + chunk, s.stop);

  std::size_t n = ReadFull(in, input.get(), first, s.stop);
  bool at_end = n < first;
  EncodingProbe probe;
  probe.Feed(input.get(), n);
  if (at_end) probe.Finish();
  if (probe.saw_zero() || probe.utf16_bom()) {
    WriteAll(out, input.get(), n, s.stop);
    CopyRest(in, out, input.get(), chunk, s.stop);
    return FilterEnd::kDone;
  }
  const bool utf8 = probe.reads_as_utf8();
  TextCleaner cleaner(s.options, utf8 ? nullptr : DbcsTableFor(s.ansi_codepage));
  HeldBytes held(s.hold_in_memory);
  std::uint64_t offset = 0;

  for (;;) {
    cleaner.Feed(input.get(), n, sink);
    // Keep the bytes from where the cleaner may yet read the text again: behind the
    // "/*" of a removed comment still open, at a line comment that may stay, behind
    // the "//" of one whose line ends stay. That point moves on as the cleaner reads:
    // into this chunk, or within the bytes held already (a line comment that turns
    // out to leave its line ends), which then stay held. Bytes it would need that went
    // unheld are a failure when it asks for them (HeldBytes::Replay), never lost.
    const std::uint64_t open = cleaner.open_comment_from();
    if (open == TextCleaner::kNoReplay) {
      held.Reset(offset + n);
    } else {
      if (open >= offset) held.Reset(open);
      const std::uint64_t from = std::max(open, offset);
      held.Append(input.get() + (from - offset), static_cast<std::size_t>(offset + n - from));
    }
    offset += n;
    if (at_end) break;
    if (StopAsked(s.stop)) throw Stopped{};

    n = ReadSome(in, input.get(), chunk, s.stop);
    probe.Feed(input.get(), n);
    if (n == 0) {
      at_end = true;
      probe.Finish();
    }
    if (probe.saw_zero()) return FilterEnd::kLateZeroByte;
    if (utf8 && !probe.reads_as_utf8()) return FilterEnd::kLateNotUtf8;
  }
  FinishCleaning(cleaner, sink, [&](std::uint64_t from) {
    held.Replay(from, input.get(), chunk, [&](const char* p, std::size_t k) { cleaner.Feed(p, k, sink); });
  });
  sink.Drain();
  return FilterEnd::kDone;
}

}  // namespace

FilterEnd FilterStream(int in, int out, const FilterSettings& settings) {
  try {
    return Filter(in, out, settings);
  } catch (const Stopped&) {
    return FilterEnd::kStopped;
  } catch (const OutputClosed&) {
    return FilterEnd::kOutputClosed;
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

}  // namespace gorvane::cli

// Where cleaned bytes go: a window of memory that the owner drains when full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gorvane {

class OutBuffer {
 public:
  OutBuffer(char* begin, char* end) : begin_(begin), cur_(begin), end_(end) {}
  virtual ~OutBuffer() = default;

  void Put(char c) {
    if (cur_ == end_) Drain();
    *cur_++ = c;
  }
  [[gnu::always_inline]] void Write(const char* p, std::size_t n) {
    // Most writes are a few bytes between two stops: copied here without a call, as
    // two fixed-size copies that overlap where n is not a power of two.
    if (n <= 16 && static_cast<std::size_t>(end_ - cur_) >= n) {
      CopySmall(cur_, p, n);
      cur_ += n;
      return;
    }
    WriteLong(p, n);
  }
  // The same, where the bytes from p up to `readable` may all be read: a short write
  // then copies 32 bytes at once and keeps n of them, with no branch on n. The bytes
  // past n land in the free part of the window, which the next writes overwrite.
  [[gnu::always_inline]] void Write(const char* p, std::size_t n, const char* readable) {
    if (n <= 32 && readable - p >= 32 && end_ - cur_ >= 32) {
      std::memcpy(cur_, p, 32);
      cur_ += n;
      return;
    }
    Write(p, n);
  }
  // The same with every tab written as a space, for bytes copied in runs where a tab
  // stops no scan; true when there was a tab among them.
  [[gnu::always_inline]] bool WriteTabsAsSpaces(const char* p, std::size_t n, [[maybe_unused]] const char* readable) {
#if defined(__SSE2__)
    if (n <= 32 && readable - p >= 32 && end_ - cur_ >= 32) {
      const std::uint32_t tabs = SpacedCopy16(cur_, p) | (SpacedCopy16(cur_ + 16, p + 16) << 16);
      cur_ += n;
      return (tabs & static_cast<std::uint32_t>((std::uint64_t{1} << n) - 1)) != 0;
    }
#endif
    return WriteTabsAsSpacesLong(p, n);
  }
  bool WriteTabsAsSpacesLong(const char* p, std::size_t n) {
    std::uint32_t tabs = 0;
    while (n > 0) {
      if (cur_ == end_) Drain();
      const std::size_t room = static_cast<std::size_t>(end_ - cur_);
      const std::size_t k = n < room ? n : room;
      std::size_t i = 0;
#if defined(__SSE2__)
      if (k >= 16) {
        for (; i + 16 <= k; i += 16) tabs |= SpacedCopy16(cur_ + i, p + i);
        // The last 16 bytes again, overlapping: the same bytes land where they were.
        if (i < k) tabs |= SpacedCopy16(cur_ + k - 16, p + k - 16);
        i = k;
      }
#endif
      for (; i < k; ++i) {
        tabs |= p[i] == '\t';
        cur_[i] = p[i] == '\t' ? ' ' : p[i];
      }
      cur_ += k;
      p += k;
      n -= k;
    }
    return tabs != 0;
  }
  void WriteLong(const char* p, std::size_t n) {
    while (n > 0) {
      if (cur_ == end_) Drain();
      std::size_t room = static_cast<std::size_t>(end_ - cur_);
      std::size_t k = n < room ? n : room;
      std::memcpy(cur_, p, k);
      cur_ += k;
      p += k;
      n -= k;
    }
  }
  // Bytes written since the last drain.
  std::size_t pending() const { return static_cast<std::size_t>(cur_ - begin_); }
  const char* data() const { return begin_; }
  // Empties the window by handing its bytes on; afterwards the whole window is free.
  virtual void Drain() = 0;

 protected:
  [[gnu::always_inline]] static void CopySmall(char* d, const char* s, std::size_t n) {
    if (n >= 8) {
      std::memcpy(d, s, 8);
      std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(d, s, 4);
      std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n > 0) {
      d[0] = s[0];
      d[n / 2] = s[n / 2];
      d[n - 1] = s[n - 1];
    }
  }
#if defined(__SSE2__)
  // Copies 16 bytes with tabs made spaces (a tab and a space differ in bits 0x29);
  // returns which of them were tabs.
  [[gnu::always_inline]] static std::uint32_t SpacedCopy16(char* d, const char* s) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i tab = _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_xor_si128(x, _mm_and_si128(tab, _mm_set1_epi8(0x29))));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(tab));
  }
#endif
  void Reset(char* begin, char* end) {
    begin_ = cur_ = begin;
    end_ = end;
  }
  void Rewind() { cur_ = begin_; }

 private:
  char* begin_;
  char* cur_;
  char* end_;
};

}  // namespace gorvane

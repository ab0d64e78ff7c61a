// Finds the next byte that the lexer must look at in its current state; every other
// byte is copied or skipped in bulk. With SSE2 the scan compares 16 or 64 bytes at a
// time against each stop byte, unrolled for the number of stop bytes N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gorvane {

class StopScanner {
 public:
  // The SIMD path compares against want_[0..N), so a set never holds more.
  static constexpr int kMaxStops = 12;

  // Stop bytes must be added before the first scan; counts past kMaxStops abort.
  void Add(unsigned char c) {
    if (count_ == kMaxStops) __builtin_trap();
    table_[c] = true;
#if defined(__SSE2__)
    want_[count_] = _mm_set1_epi8(static_cast<char>(c));
#endif
    ++count_;
  }
  // Every byte from 0x80 on stops the scan.
  void AddHigh() {
    high_ = true;
    for (int c = 0x80; c < 0x100; ++c) table_[c] = true;
  }
  bool Stops(unsigned char c) const { return table_[c]; }
  int count() const { return count_; }

  // N must be count(): the caller picks the instance for the set.
  template <int N>
  [[gnu::always_inline]] const unsigned char* Find(const unsigned char* p, const unsigned char* end) const {
    static_assert(N <= kMaxStops);
#if defined(__SSE2__)
    return FindUnrolled(p, end, std::make_index_sequence<N>{});
#else
    while (p < end && !table_[*p]) ++p;
    return p;
#endif
  }

  // The last stop in [p, end), or nullptr: for looking back a short way. Bytes from
  // 0x80 on count only as the set's own stops.
  template <int N>
  const unsigned char* FindLast(const unsigned char* p, const unsigned char* end) const {
#if defined(__SSE2__)
    return FindLastUnrolled(p, end, std::make_index_sequence<N>{});
#else
    while (end > p) {
      if (table_[*--end]) return end;
    }
    return nullptr;
#endif
  }

  // Finds stops in code, where they come every few bytes: each 64-byte block is
  // classified once and its stops are then taken one by one from the bit mask.
  template <int N>
  class BlockFinder {
   public:
    explicit BlockFinder(const StopScanner& scan) : scan_(scan) {}
    [[gnu::always_inline]] const unsigned char* Find(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
      for (;;) {
        // As integers: block_ is null before the first block.
        if (reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(block_) < 64) {
          const std::uint64_t rest = bits_ >> (p - block_);
          if (rest != 0) return p + __builtin_ctzll(rest);
          p = block_ + 64;
        }
        if (end - p < 64) break;
        block_ = p;
        bits_ = scan_.Mask64(p, std::make_index_sequence<N>{});
      }
#endif
      return scan_.Find<N>(p, end);
    }
    const StopScanner& scanner() const { return scan_; }

   private:
    const StopScanner& scan_;
    const unsigned char* block_ = nullptr;
    std::uint64_t bits_ = 0;
  };

 private:
#if defined(__SSE2__)
  // Stop bytes among the 64 bytes at p, one bit each.
  template <std::size_t... I>
  [[gnu::always_inline]] std::uint64_t Mask64(const unsigned char* p, std::index_sequence<I...>) const {
    const __m128i high_mask = high_ ? _mm_set1_epi8(static_cast<char>(0x80)) : _mm_setzero_si128();
    const __m128i w[] = {want_[I]...};
    std::uint64_t bits = 0;
    for (int b = 0; b < 4; ++b) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b));
      const __m128i hit = _mm_or_si128(_mm_and_si128(x, high_mask), (... | _mm_cmpeq_epi8(x, w[I])));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * b);
    }
    return bits;
  }

  template <std::size_t... I>
  [[gnu::always_inline]] const unsigned char* FindUnrolled(const unsigned char* p, const unsigned char* end,
                                                           std::index_sequence<I...>) const {
    const __m128i high_mask = high_ ? _mm_set1_epi8(static_cast<char>(0x80)) : _mm_setzero_si128();
    const __m128i w[] = {want_[I]...};
    while (end - p >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit = _mm_or_si128(_mm_and_si128(x, high_mask), (... | _mm_cmpeq_epi8(x, w[I])));
      const int mask = _mm_movemask_epi8(hit);
      if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
      p += 16;
    }
    while (p < end && !table_[*p]) ++p;
    return p;
  }

  template <std::size_t... I>
  const unsigned char* FindLastUnrolled(const unsigned char* p, const unsigned char* end,
                                        std::index_sequence<I...>) const {
    const __m128i w[] = {want_[I]...};
    while (end - p >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
      const int mask = _mm_movemask_epi8((... | _mm_cmpeq_epi8(x, w[I])));
      if (mask != 0) return end - 16 + (31 - __builtin_clz(static_cast<unsigned>(mask)));
      end -= 16;
    }
    while (end > p) {
      if (table_[*--end]) return end;
    }
    return nullptr;
  }

  __m128i want_[kMaxStops];
#endif
  bool table_[256] = {};
  int count_ = 0;
  bool high_ = false;
};

}  // namespace gorvane

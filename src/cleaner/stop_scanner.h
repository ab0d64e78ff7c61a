// Finds the next byte that the lexer must look at in its current state; every other
// byte is copied or skipped in bulk. With SSE2 the scan compares 16 or 64 bytes at a
// time against each stop byte, unrolled for the number of stop bytes N; with AVX2 a
// 64-byte block is classified by two table lookups per 32 bytes, whatever N is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "cleaner/scan_width.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(GORVANE_AVX2_SCAN)
#include <immintrin.h>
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
    space_stops_ |= c == ' ';
    AddToNibbles(c >> 4, c & 15);
#if defined(__SSE2__)
    want_[count_] = _mm_set1_epi8(static_cast<char>(c));
#endif
    ++count_;
  }
  // Every byte from 0x80 on stops the scan.
  void AddHigh() {
    high_ = true;
    for (int c = 0x80; c < 0x100; ++c) table_[c] = true;
    // One bit for all the high nibbles from 8 on, which stops with every low one.
    const unsigned char bit = NewNibbleClass();
    for (int h = 8; h < 16; ++h) hi_[h] |= bit;
    for (unsigned char& l : lo_) l |= bit;
  }
  // Scans narrower than SSE2 run byte by byte.
  void SetWidth(ScanWidth width) { width_ = width; }
  bool Stops(unsigned char c) const { return table_[c]; }
  int count() const { return count_; }

  // N must be count(): the caller picks the instance for the set.
  template <int N>
  [[gnu::always_inline]] const unsigned char* Find(const unsigned char* p, const unsigned char* end) const {
    static_assert(N <= kMaxStops);
#if defined(__SSE2__)
    if (width_ != ScanWidth::kScalar) return FindUnrolled(p, end, std::make_index_sequence<N>{});
#endif
    while (p < end && !table_[*p]) ++p;
    return p;
  }

  // The last stop in [p, end), or nullptr: for looking back a short way. Bytes from
  // 0x80 on count only as the set's own stops.
  template <int N>
  const unsigned char* FindLast(const unsigned char* p, const unsigned char* end) const {
#if defined(__SSE2__)
    if (width_ != ScanWidth::kScalar) return FindLastUnrolled(p, end, std::make_index_sequence<N>{});
#endif
    while (end > p) {
      if (table_[*--end]) return end;
    }
    return nullptr;
  }

  // Finds stops in code, where they come every few bytes: each 64-byte block is
  // classified once and its stops are then taken one by one from the bit mask. W is
  // the scanner's width; a function that uses the kAvx2 one must be built for AVX2.
  template <int N, ScanWidth W>
  class BlockFinder {
   public:
    explicit BlockFinder(const StopScanner& scan) : scan_(scan) {}
    // The next stop from p on, passing over a lone space behind p: one that no stop
    // follows, with no stop before it either, since the scan did not end there.
    [[gnu::always_inline]] const unsigned char* Find(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
      if constexpr (W != ScanWidth::kScalar) {
        for (;;) {
          // As integers: block_ is null before the first block.
          if (reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(block_) < 64) {
            const std::uint64_t rest = bits_ >> (p - block_);
            const std::uint64_t wanted = (rest & 1) | ((rest & ~(lone_ >> (p - block_))));
            if (wanted != 0) return p + __builtin_ctzll(wanted);
            p = block_ + 64;
          }
          if (end - p < 64) break;
          block_ = p;
#if defined(GORVANE_AVX2_SCAN)
          if constexpr (W == ScanWidth::kAvx2) {
            bits_ = scan_.Mask64Avx2(p);
            lone_ = scan_.space_stops_ ? LoneSpaces(scan_.Spaces64Avx2(p)) : 0;
          } else
#endif
          {
            bits_ = scan_.Mask64(p, std::make_index_sequence<N>{});
            lone_ = scan_.space_stops_ ? LoneSpaces(scan_.Spaces64(p)) : 0;
          }
        }
      }
#endif
      // Short of a block: a lone space is passed over here, one at a time.
      const unsigned char* q = scan_.Find<N>(p, end);
      while (q > p && q + 1 < end && *q == ' ' && !scan_.Stops(q[1])) q = scan_.Find<N>(q + 1, end);
      return q;
    }

   private:
    // Spaces whose next byte is no stop; the last byte's next one is in no block yet.
    std::uint64_t LoneSpaces(std::uint64_t spaces) const { return spaces & ~(bits_ >> 1) & ~(std::uint64_t{1} << 63); }

    const StopScanner& scan_;
    const unsigned char* block_ = nullptr;
    std::uint64_t bits_ = 0;
    std::uint64_t lone_ = 0;  // bits of bits_ that a scan from before them passes over
  };

 private:
  // For the table lookups: each high nibble of a stop byte gets a bit of its own in
  // hi_, and lo_ holds for each low nibble the bits of the high nibbles it stops with.
  // A byte stops where the two lookups share a bit; at most 8 high nibbles can.
  // A high nibble that has a bit already keeps it: with all bytes from 0x80 on
  // stopping, every low nibble has that bit.
  void AddToNibbles(int high, int low) {
    if (hi_[high] == 0) hi_[high] = NewNibbleClass();
    lo_[low] |= hi_[high];
  }
  unsigned char NewNibbleClass() {
    if (nibble_classes_ == 8) __builtin_trap();
    return static_cast<unsigned char>(1u << nibble_classes_++);
  }

#if defined(GORVANE_AVX2_SCAN)
  // Not forced inline: GCC inlines it only into functions built for AVX2, which is
  // where it may run.
  [[gnu::target("avx2")]] std::uint64_t Mask64Avx2(const unsigned char* p) const {
    const __m256i lo = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo_)));
    const __m256i hi = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi_)));
    const std::uint64_t first = Misses32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lo, hi);
    const std::uint64_t second = Misses32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), lo, hi);
    return ~(first | (second << 32));
  }
  [[gnu::target("avx2")]] static std::uint64_t Spaces64Avx2(const unsigned char* p) {
    const __m256i space = _mm256_set1_epi8(' ');
    const std::uint64_t first = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), space)));
    const std::uint64_t second = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), space)));
    return first | (second << 32);
  }
  // The bytes of x that are no stops, one bit each.
  [[gnu::target("avx2")]] static std::uint32_t Misses32(__m256i x, __m256i lo, __m256i hi) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i l = _mm256_shuffle_epi8(lo, _mm256_and_si256(x, nibble));
    const __m256i h = _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(l, h), _mm256_setzero_si256())));
  }
#endif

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

  [[gnu::always_inline]] static std::uint64_t Spaces64(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int b = 0; b < 4; ++b) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b));
      const int hit = _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(hit)) << (16 * b);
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
  bool space_stops_ = false;
  ScanWidth width_ = ScanWidth::kSse2;
  unsigned char lo_[16] = {};
  unsigned char hi_[16] = {};
  int nibble_classes_ = 0;
};

}  // namespace gorvane

#include "cleaner/encoding_probe.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gorvane {
namespace {

// True when none of the 8 bytes at p is zero or has its high bit set.
inline bool PlainAscii8(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  return ((v | ((v - kOnes) & ~v)) & kHighs) == 0;
}

}  // namespace

void EncodingProbe::Feed(const char* data, std::size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* end = p + size;
  static constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
  for (std::uint64_t i = seen_; i < 2 && p + (i - seen_) < end; ++i) first_[i] = p[i - seen_];
  for (; p < end; ++p, ++seen_) {
    if (seen_ < 3 && bom_ == seen_) bom_ = (*p == kBom[seen_]) ? static_cast<std::uint8_t>(bom_ + 1) : 0xFF;
    if (need_ == 0 && seen_ >= 3) {
#if defined(__SSE2__)
      // 64 bytes a step: a high bit in any of them shows in their OR, a zero in their minimum.
      while (end - p >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
        if (_mm_movemask_epi8(_mm_or_si128(any, _mm_cmpeq_epi8(least, _mm_setzero_si128()))) != 0) break;
        p += 64;
        seen_ += 64;
      }
      while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_or_si128(x, _mm_cmpeq_epi8(x, _mm_setzero_si128()))) != 0) break;
        p += 16;
        seen_ += 16;
      }
#endif
      while (end - p >= 8 && PlainAscii8(p)) {
        p += 8;
        seen_ += 8;
      }
      if (p == end) break;
    }
    const unsigned char c = *p;
    if (c == 0) saw_zero_ = true;
    if (!valid_ || saw_zero_) {
      // Past this point only a zero byte can still change the verdict.
      if (!saw_zero_ && std::memchr(p, 0, static_cast<std::size_t>(end - p)) != nullptr) saw_zero_ = true;
      seen_ += static_cast<std::uint64_t>(end - p);
      return;
    }
    if (need_ > 0) {
      if (c < lo_ || c > hi_) {
        valid_ = false;
        --p;  // look at this byte again, for zeros
        --seen_;
        continue;
      }
      --need_;
      lo_ = 0x80;
      hi_ = 0xBF;
      continue;
    }
    if (c < 0x80) continue;
    // Lead bytes, with the narrowed first continuation that rules out overlong
    // forms, surrogates and code points past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
      need_ = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need_ = 2;
      if (c == 0xE0) lo_ = 0xA0;
      if (c == 0xED) hi_ = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need_ = 3;
      if (c == 0xF0) lo_ = 0x90;
      if (c == 0xF4) hi_ = 0x8F;
    } else {
      valid_ = false;
      --p;
      --seen_;
    }
  }
}

void EncodingProbe::Finish() {
  if (need_ > 0) valid_ = false;
}

}  // namespace gorvane

/*
 * Detects once the widest scan the build and CPU allow, and keeps a process-wide cap that starts
 * there. CurrentScanWidth reads the cap; LimitScanWidth swaps it.
 */
#include "cleaner/scan_width.h"

#include <atomic>

namespace gorvane {
namespace {

ScanWidth Detect() {
#if defined(GORVANE_AVX2_SCAN)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return ScanWidth::kAvx2;
#endif
#if defined(__SSE2__)
  return ScanWidth::kSse2;
#else
  return ScanWidth::kScalar;
#endif
}

std::atomic<ScanWidth>& Cap() {
  static std::atomic<ScanWidth> cap{WidestScan()};
  return cap;
}

}  // namespace

ScanWidth WidestScan() {
  static const ScanWidth widest = Detect();
  return widest;
}

ScanWidth CurrentScanWidth() { return Cap().load(std::memory_order_relaxed); }

ScanWidth LimitScanWidth(ScanWidth width) {
  // The enumerators stand in order of width: kAvx2 asked for where kSse2 is widest becomes kSse2.
  if (width > WidestScan()) width = WidestScan();
  return Cap().exchange(width, std::memory_order_relaxed);
}

}  // namespace gorvane

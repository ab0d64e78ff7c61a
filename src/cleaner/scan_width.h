// How wide the cleaner's scans for stop bytes are: chosen once from what the build and
// the CPU allow, and narrowed by tests so that every path stays in use.
#pragma once

#include <cstdint>

namespace gorvane {

enum class ScanWidth : std::uint8_t { kScalar, kSse2, kAvx2 };

// The widest scan this build and CPU can run.
ScanWidth WidestScan();
// The width cleaners made from now on use.
ScanWidth CurrentScanWidth();
// Caps the width at `width` (never above WidestScan()); returns the cap before.
ScanWidth LimitScanWidth(ScanWidth width);

}  // namespace gorvane

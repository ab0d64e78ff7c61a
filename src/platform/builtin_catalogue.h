// po/zh_CN.po, the one catalogue, as the build writes it into programs that carry it
// (Windows has no gettext). Include only where the build's generated folder is seen.
#pragma once

namespace gorvane::platform {

struct CatalogueText {
  const char* english;
  const char* translated;
};

inline constexpr CatalogueText kSimplifiedChinese[] = {
#include "zh_CN_catalogue.inc"
};

}  // namespace gorvane::platform

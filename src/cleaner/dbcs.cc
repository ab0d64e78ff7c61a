#include "cleaner/dbcs.h"

#include <algorithm>

namespace gorvane {
namespace {

struct Range {
  unsigned char lo, hi;
};

constexpr DbcsTable MakeTable(const Range* leads, int nleads, const Range* trails, int ntrails) {
  DbcsTable t{};
  for (int i = 0; i < nleads; ++i)
    for (int c = leads[i].lo; c <= leads[i].hi; ++c) t.lead[c] = true;
  for (int i = 0; i < ntrails; ++i)
    for (int c = trails[i].lo; c <= trails[i].hi; ++c) t.trail[c] = true;
  return t;
}

constexpr Range kGbkLead[] = {{0x81, 0xFE}};
constexpr Range kGbkTrail[] = {{0x40, 0x7E}, {0x80, 0xFE}};
constexpr Range kBig5Lead[] = {{0x81, 0xFE}};
constexpr Range kBig5Trail[] = {{0x40, 0x7E}, {0xA1, 0xFE}};
constexpr Range kUhcLead[] = {{0x81, 0xFE}};
constexpr Range kUhcTrail[] = {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}};
constexpr Range kSjisLead[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
constexpr Range kSjisTrail[] = {{0x40, 0x7E}, {0x80, 0xFC}};

constexpr DbcsTable kGbk = MakeTable(kGbkLead, 1, kGbkTrail, 2);
constexpr DbcsTable kBig5 = MakeTable(kBig5Lead, 1, kBig5Trail, 2);
constexpr DbcsTable kUhc = MakeTable(kUhcLead, 1, kUhcTrail, 3);
constexpr DbcsTable kSjis = MakeTable(kSjisLead, 2, kSjisTrail, 2);

}  // namespace

const DbcsTable* DbcsTableFor(unsigned codepage) {
  switch (codepage) {
    case 936: return &kGbk;
    case 950: return &kBig5;
    case 949: return &kUhc;
    case 932: return &kSjis;
    default: return nullptr;
  }
}

namespace {
constexpr unsigned kSupported[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
}  // namespace

std::span<const unsigned> SupportedCodePages() { return kSupported; }

bool IsSupportedCodePage(unsigned codepage) {
  return std::binary_search(std::begin(kSupported), std::end(kSupported), codepage);
}

}  // namespace gorvane

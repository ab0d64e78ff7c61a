#include "rewrite/temp_name.h"

#include <atomic>
#include <cstdint>
#include <random>

#include "platform/file.h"
#include "platform/path_separator.h"

namespace gorvane {
namespace {

constexpr std::string_view kMark = ".gorvane-";
constexpr std::string_view kEnd = ".tmp";
constexpr std::size_t kHexDigits = 8;
// A long name is left out of its temporary's name, which must stay within the
// system's limit for one name.
constexpr std::size_t kMaxNameInTemp = 100;

// Distinct for every call in this process (an odd multiplier is a bijection on 32
// bits), and unlike another process's through the random start.
std::uint32_t NextTag() {
  static const std::uint32_t start = std::random_device{}();
  static std::atomic<std::uint32_t> counter{0};
  std::uint32_t x = start + counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  return x;
}

// The part of a temporary's name that tells whose it is.
std::string_view NameInTemp(std::string_view name) { return name.size() > kMaxNameInTemp ? std::string_view() : name; }

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string TempPathFor(const std::string& path) {
  const std::size_t name_at = platform::FindLastSeparator(path) + 1;  // 0 when there is none
  const std::string_view name = NameInTemp(std::string_view(path).substr(name_at));

  static constexpr char kHex[] = "0123456789abcdef";
  std::uint32_t tag = NextTag();
  std::string temp = path.substr(0, name_at);
  temp += '.';
  temp += name;
  temp += kMark;
  for (int shift = 28; shift >= 0; shift -= 4) temp += kHex[(tag >> shift) & 0xF];
  temp += kEnd;
  return temp;
}

bool IsCleanerTempName(std::string_view file_name) {
  std::size_t tail = kMark.size() + kHexDigits + kEnd.size();
  if (file_name.size() < 1 + tail || file_name.front() != '.') return false;
  std::string_view end = file_name.substr(file_name.size() - tail);
  if (end.substr(0, kMark.size()) != kMark || end.substr(end.size() - kEnd.size()) != kEnd) return false;
  for (char c : end.substr(kMark.size(), kHexDigits))
    if (!IsLowerHex(c)) return false;
  return true;
}

bool IsTempNameOf(std::string_view file_name, std::string_view target_name) {
  const std::string_view name = NameInTemp(target_name);
  return IsCleanerTempName(file_name) &&
         file_name.size() == 1 + name.size() + kMark.size() + kHexDigits + kEnd.size() &&
         file_name.substr(1, name.size()) == name;
}

}  // namespace gorvane

#include "platform/wtf8.h"

#include "errors/failure.h"

namespace gorvane::platform {
namespace {

bool IsLeadSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void Append(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Reads the code point (a surrogate included) that starts at `text[*i]` and steps past
// it; false when the bytes there are no shortest form of one.
bool Decode(std::string_view text, std::size_t* i, char32_t* c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(*i);
  std::size_t length;
  char32_t min;
  if (b0 < 0x80) {
    *c = b0;
    ++*i;
    return true;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80, *c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800, *c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000, *c = b0 & 0x07;
  } else {
    return false;
  }
  if (text.size() - *i < length) return false;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(*i + k);
    if ((b & 0xC0) != 0x80) return false;
    *c = (*c << 6) | (b & 0x3F);
  }
  if (*c < min || *c > 0x10FFFF) return false;
  *i += length;
  return true;
}

// Converts into `out` when it is given; false at the first byte that is not WTF-8.
bool Convert(std::string_view text, std::u16string* out) {
  bool after_lead_surrogate = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    if (!Decode(text, &i, &c)) return false;
    if (after_lead_surrogate && IsTrailSurrogate(c)) return false;
    after_lead_surrogate = IsLeadSurrogate(c);
    if (out == nullptr) continue;
    if (c < 0x10000) {
      out->push_back(static_cast<char16_t>(c));
    } else {
      out->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return true;
}

}  // namespace

std::string Wtf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (IsLeadSurrogate(c) && i + 1 < utf16.size() && IsTrailSurrogate(utf16[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    Append(&out, c);
  }
  return out;
}

std::u16string Utf16FromWtf8(std::string_view wtf8) {
  std::u16string out;
  out.reserve(wtf8.size());
  if (!Convert(wtf8, &out)) AfxThrowInvalidArgException();
  return out;
}

bool IsWtf8(std::string_view text) { return Convert(text, nullptr); }

}  // namespace gorvane::platform

// What a byte is to the lexer and the whitespace rules.
#pragma once

#include <array>

namespace gorvane::byte_class {

using Byte = unsigned char;

constexpr bool IsDigit(Byte c) { return c >= '0' && c <= '9'; }
// Blanks in the sense of a line splice: GCC and Clang also take a backslash and
// these before a line end for one.
constexpr bool IsBlank(Byte c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
constexpr bool IsIdentByte(Byte c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsDigit(c) || c >= 0x80;
}

// Bytes that form no longer token with any byte beside them.
constexpr auto kNeverJoins = [] {
  std::array<bool, 256> t{};
  for (Byte c : {' ', '\t', '\f', '\v', '\r', '\n', '(', ')', '[', ']', '{', '}', ';', ',', '~'}) t[c] = true;
  return t;
}();

// Bytes after which no word goes on, whatever came before them.
constexpr auto kEndsWord = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] =
        !IsIdentByte(static_cast<Byte>(c)) && c != '.' && c != '+' && c != '-' && c != '\\' && c != '\r' && c != '\n';
  return t;
}();

}  // namespace gorvane::byte_class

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

// Whether a byte `l` and a byte `r` behind it could belong to one token, or make a
// compiler read either differently, once nothing stands between them; a false is
// safe for every C and C++ lexer. False for any pair kNeverJoins holds apart. Names
// and numbers (a '.' may end one) go on with name bytes, a '.', a sign after an
// exponent and quotes (a prefix, a digit separator, a literal's suffix); punctuators
// go on into longer ones, digraphs, comment openers and trigraphs; a backslash may
// start a splice or a universal character name, and bytes C gives no meaning (some
// compilers take '$' into names) are taken to join anything.
constexpr bool CouldJoin(Byte l, Byte r) {
  if (kNeverJoins[l] || kNeverJoins[r]) return false;
  auto wild = [](Byte c) { return c == '\\' || c == '$' || c == '@' || c == '`' || c < 0x20 || c == 0x7F; };
  if (wild(l) || wild(r)) return true;
  const bool quote_r = r == '"' || r == '\'';
  if (IsIdentByte(l)) {
    if (IsIdentByte(r) || quote_r || r == '.') return true;
    return (l == 'e' || l == 'E' || l == 'p' || l == 'P') && (r == '+' || r == '-');
  }
  if (l == '"' || l == '\'') return IsIdentByte(r);
  if (l == '.') return IsIdentByte(r) || quote_r || r == '.' || r == '*';
  if (IsIdentByte(r) || quote_r) return false;
  // Two punctuator bytes: those that some punctuator, digraph, comment opener or
  // trigraph has side by side, or that end one and begin the next (->*, <=>, %:%:).
  switch (l) {
    case '+': return r == '+' || r == '=';
    case '-': return r == '-' || r == '=' || r == '>';
    case '*': return r == '=' || r == '/';
    case '/': return r == '/' || r == '*' || r == '=';
    case '%': return r == '=' || r == ':' || r == '>';
    case '<': return r == '<' || r == '=' || r == ':' || r == '%';
    case '>': return r == '>' || r == '=' || r == '*';
    case '=': return r == '=' || r == '>';
    case '!': return r == '=';
    case '&': return r == '&' || r == '=';
    case '|': return r == '|' || r == '=';
    case '^': return r == '=';
    case ':': return r == ':' || r == '>' || r == '%';
    case '#': return r == '#';
    case '?': return r == '?';
    default: return true;  // no punctuator ends in it: nothing known about it
  }
}

// CouldJoin with the byte `ll` before `l` seen too: a sign behind an exponent's letter
// is part of a number ("2e+"), which goes on with a digit, a name byte or a '.'.
constexpr bool CouldJoinAfter(Byte ll, Byte l, Byte r) {
  if (CouldJoin(l, r)) return true;
  const bool sign_of_exponent = (l == '+' || l == '-') && (ll == 'e' || ll == 'E' || ll == 'p' || ll == 'P');
  return sign_of_exponent && (IsIdentByte(r) || r == '.');
}

}  // namespace gorvane::byte_class

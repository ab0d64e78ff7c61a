// Watches a file's bytes, chunk by chunk, for what decides how it is read:
// a UTF-16 byte-order mark or a zero byte (the file is left alone) and whether it is UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gorvane {

class EncodingProbe {
 public:
  void Feed(const char* data, std::size_t size);
  // Call once after the last Feed: a sequence cut off by the end makes the text not UTF-8.
  void Finish();

  bool saw_zero() const { return saw_zero_; }
  // Whether the text starts with a UTF-16 byte-order mark, FF FE or FE FF (needs the
  // first 2 bytes fed): no byte text, UTF-8 or a double-byte code page, starts so.
  bool utf16_bom() const {
    return seen_ >= 2 && ((first_[0] == 0xFF && first_[1] == 0xFE) || (first_[0] == 0xFE && first_[1] == 0xFF));
  }
  // Whether the text started with a UTF-8 byte-order mark (needs the first 3 bytes fed).
  bool has_bom() const { return bom_ == 3; }
  // Whether every byte fed so far fits UTF-8 (a sequence still open counts as fitting until Finish).
  bool valid_utf8() const { return valid_; }
  // Whether the text is read as UTF-8, as far as the bytes fed so far tell: it starts
  // with a byte-order mark or fits UTF-8. The one rule for files, the filter and
  // CleanText, so that each gives the others' result.
  bool reads_as_utf8() const { return has_bom() || valid_utf8(); }

 private:
  bool saw_zero_ = false;
  bool valid_ = true;
  std::uint8_t bom_ = 0;         // BOM bytes matched so far; 0xFF once it cannot match
  unsigned char first_[2] = {};  // the text's first two bytes
  std::uint64_t seen_ = 0;
  std::uint8_t need_ = 0;               // continuation bytes still due
  std::uint8_t lo_ = 0x80, hi_ = 0xBF;  // range of the next continuation byte
};

}  // namespace gorvane

// Which comments stay on request, by their text: the ones compilers and tools read
// (markers), and the ones that match the user's patterns. The text of a comment is
// what stands between "//" and its line end, or between "/*" and "*/".
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "cleaner/byte_pattern.h"
#include "cleaner/clean_options.h"
#include "cleaner/pattern_search.h"

namespace gorvane {

class KeptComments {
 public:
  // nullptr, with `error` and the index of the bad pattern in `which`, when a pattern is
  // not one; also nullptr when nothing is asked to stay.
  static std::shared_ptr<const KeptComments> Make(bool markers, std::span<const std::string> patterns,
                                                  PatternError* error, std::size_t* which);
  // What `options` ask for; its patterns were checked when they were given.
  static std::shared_ptr<const KeptComments> For(const CleanOptions& options);

  const BytePattern& pattern() const { return pattern_; }

 private:
  BytePattern pattern_;
};

// Reads one comment at a time as the lexer meets its bytes, and tells at its end
// whether it stays.
class CommentKeeper {
 public:
  explicit CommentKeeper(std::shared_ptr<const KeptComments> kept)
      : kept_(std::move(kept)), search_(kept_->pattern()) {}

  void Begin() { search_.Begin(); }
  void Line(const unsigned char* p, std::size_t n) { search_.Feed(p, n); }
  // A block comment's bytes, its closing "*/" among them once it comes.
  void Block(const unsigned char* p, std::size_t n);
  bool LineKept() { return search_.MatchesAtEnd(); }
  bool BlockKept() {
    search_.Rewind();  // to before the '*' of the "*/"
    return search_.MatchesAtEnd();
  }

 private:
  std::shared_ptr<const KeptComments> kept_;
  PatternSearch search_;
};

}  // namespace gorvane

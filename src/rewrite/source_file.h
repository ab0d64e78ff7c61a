// Cleaning one file in place, safely: the cleaned bytes go to a temporary beside
// the file, which replaces it atomically once complete and on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cleaner/clean_options.h"
#include "platform/file_system.h"

namespace gorvane {

constexpr std::size_t kChunkSize = 1024576;

enum class FileResult {
  kCleaned,    // rewritten with fewer or other bytes
  kUnchanged,  // cleaning changed nothing; the file was not written
  kSkipped,    // left untouched, for the reason given beside it
};

// Why a file was left untouched.
enum class SkipReason {
  kNone,
  kBinary,      // holds a zero byte (binary, UTF-16 without a byte-order mark)
  kUtf16,       // starts with a UTF-16 byte-order mark
  kHardLinks,   // has other names, which a rewrite would split from this one
  kLink,        // a symbolic link (or reparse point) inside the tree, not followed
  kNotRegular,  // a FIFO, socket or device
};

struct FileReport {
  FileResult result = FileResult::kUnchanged;
  std::uint64_t bytes_before = 0;
  std::uint64_t bytes_after = 0;
  SkipReason skip = SkipReason::kNone;
};

class LinkedCopies;

// With a dry run: shown each changed file's name, bytes and cleaned bytes.
using DescribeChange = std::function<void(const std::string& path, std::string_view before, std::string_view after)>;

struct CleanSettings {
  unsigned ansi_codepage = 936;  // for files that are not UTF-8
  std::size_t chunk_size = kChunkSize;
  bool dry_run = false;  // compute the report, touch nothing: each file is only read
  // With dry_run: called for each changed file, on the thread that cleans it, with the
  // bytes read and cleaned once, so that nothing has to read or clean it again.
  DescribeChange describe = nullptr;
  platform::FileSystem* files = &platform::RealFileSystem::Get();  // tests give one that fails
  LinkedCopies* linked = nullptr;  // a copy of a tree: its files with several names, written once
  // A symbolic link is cleaned as the file it leads to. A walk that does not follow
  // links never hands one on, so there a link is a file swapped for one meanwhile,
  // and fails.
  bool follow_links = true;
};

// A cleaned file whose temporary is written but not yet on disk or in place.
// Holds the original open and locked until it is committed or dropped; dropping
// it removes the temporary and leaves the original as it was.
class PreparedRewrite {
 public:
  PreparedRewrite();
  PreparedRewrite(PreparedRewrite&&) noexcept;
  PreparedRewrite& operator=(PreparedRewrite&&) noexcept;
  ~PreparedRewrite();

  const FileReport& report() const { return report_; }
  // Whether a temporary waits to replace the original.
  bool needs_commit() const;

  struct Impl;

 private:
  friend PreparedRewrite PrepareCleanFile(const CleanOptions&, const std::string&, const CleanSettings&);
  friend void FlushRewrites(std::span<PreparedRewrite>);
  friend void CommitRewrites(std::span<PreparedRewrite>);
  FileReport report_;
  std::unique_ptr<Impl> impl_;
};

// Reads and cleans `path` into a temporary. Throws CFileException (cause 2 for a
// missing file, 5 for a read-only one unless it is a dry run, 11 for one that another
// process holds), naming the file, never its temporary. A file with other names (hard links) is skipped.
PreparedRewrite PrepareCleanFile(const CleanOptions& options, const std::string& path,
                                 const CleanSettings& settings = {});

// Puts every prepared file's temporary on disk, with one sync for the lot. Rewrites
// flushed so are then replaced by CommitRewrites without a sync of their own, so
// that a batch can be flushed once and replaced in parts from several threads.
void FlushRewrites(std::span<PreparedRewrite> rewrites);

// Flushes what is not yet on disk (see FlushRewrites), then replaces each original
// atomically. An original that changed since it was read (saved by someone else, in
// place or by a rename) is left and fails with cause 11. Throws CFileException on the
// first failure; rewrites that were not yet replaced then stay as they were.
void CommitRewrites(std::span<PreparedRewrite> rewrites);

// Writes `source` cleaned to `target` for a clean copy of a tree (see copy_file.h):
// `source` is only read, and a file the cleaner leaves as it is, or skips as binary or
// UTF-16, is copied byte for byte. The copy keeps the source's permission bits and time, and
// with `linked` a file with several names is cleaned once (see LinkedCopies).
FileReport CleanFileInto(const CleanOptions& options, const std::string& source, const std::string& target,
                         const CleanSettings& settings = {});

// Prepare and commit one file.
FileReport CleanSourceFile(const CleanOptions& options, const std::string& path, const CleanSettings& settings = {});

}  // namespace gorvane

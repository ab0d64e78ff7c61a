#include "rewrite/source_file.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "cleaner/dbcs.h"
#include "cleaner/encoding_probe.h"
#include "cleaner/out_buffer.h"
#include "cleaner/text_cleaner.h"
#include "errors/failure.h"
#include "platform/file.h"
#include "rewrite/copy_file.h"
#include "rewrite/linked_copies.h"
#include "rewrite/temp_name.h"

namespace gorvane {

struct PreparedRewrite::Impl {
  explicit Impl(platform::FileSystem& fs) : files(fs) {}
  ~Impl() { DropTemp(); }

  void CreateTemp() {
    if (!temp_path.empty()) return;
    std::string name = TempPathFor(path);
    temp = files.CreateTemporary(name, path);
    temp_path = std::move(name);  // only now is the file ours to remove
  }
  void DropTemp() noexcept {
    if (temp_path.empty()) return;
    try {
      files.RemoveTemporary(temp);
    } catch (...) {
      // Left for the next walk through this folder, which removes stale temporaries.
    }
    temp = platform::File();
    temp_path.clear();
    flushed = false;
  }

  platform::FileSystem& files;
  // A dry run's bytes, for CleanSettings::describe: the buffers read and cleaned into
  // where they hold them whole, else copies kept in `before` and `after`.
  std::string_view before_text, after_text;
  std::string before, after;
  platform::File original;   // open and locked until the rewrite is committed or dropped
  platform::FileStamp read;  // the original as it was when it was read
  platform::File temp;       // open, and so held, until it is in place or removed
  std::string path;          // the file whose bytes are replaced
  std::string temp_path;     // empty while there is no temporary
  bool flushed = false;      // the temporary's bytes are on disk
  bool copy = false;         // the original is only read: a file of a clean copy
};

PreparedRewrite::PreparedRewrite() = default;
PreparedRewrite::PreparedRewrite(PreparedRewrite&&) noexcept = default;
PreparedRewrite& PreparedRewrite::operator=(PreparedRewrite&&) noexcept = default;
PreparedRewrite::~PreparedRewrite() = default;

bool PreparedRewrite::needs_commit() const { return impl_ && !impl_->temp_path.empty(); }

namespace {

// Uninitialised bytes, sized to what one file needs: most files are far smaller
// than a chunk, and zeroing a whole chunk for each of them costs more than cleaning.
struct Buffer {
  explicit Buffer(std::size_t n) : bytes(std::make_unique_for_overwrite<char[]>(n)), size(n) {}
  char* data() { return bytes.get(); }
  std::unique_ptr<char[]> bytes;
  std::size_t size;
};

// Holds up to one chunk of cleaned bytes; only when that is full, or the file turns
// out changed at its end, does the temporary come into being.
class TempSink final : public OutBuffer {
 public:
  TempSink(PreparedRewrite::Impl& impl, Buffer& window, bool dry_run, std::string* cleaned)
      : OutBuffer(window.data(), window.data() + window.size), impl_(impl), dry_run_(dry_run), cleaned_(cleaned) {}

  void Drain() override {
    std::size_t n = pending();
    if (!dry_run_) {
      impl_.CreateTemp();
      impl_.files.Write(impl_.temp, data(), n);
    } else if (cleaned_) {
      cleaned_->append(data(), n);
    }
    drained_ += n;
    Rewind();
  }
  std::uint64_t total() const { return drained_ + pending(); }
  bool drained() const { return drained_ > 0; }

 private:
  PreparedRewrite::Impl& impl_;
  bool dry_run_;
  std::string* cleaned_;
  std::uint64_t drained_ = 0;
};

// A file that is no byte text ends the pass: the reason it is left as it is.
enum class PassEnd { kDone, kZeroByte, kUtf16, kNotUtf8 };

bool LeftAlone(PassEnd end) { return end == PassEnd::kZeroByte || end == PassEnd::kUtf16; }

SkipReason SkipFor(PassEnd end) { return end == PassEnd::kUtf16 ? SkipReason::kUtf16 : SkipReason::kBinary; }

// Reads the whole file once through the cleaner. The encoding follows the bytes seen
// before the first chunk is cleaned; the pass gives up as soon as a UTF-8 reading
// is proved wrong, so that the caller can start again in the ANSI code page.
PassEnd CleanPass(PreparedRewrite::Impl& impl, const CleanOptions& options, const CleanSettings& settings,
                  bool force_ansi, Buffer& in, Buffer& window, FileReport* report) {
  if (force_ansi) impl.original.Seek(0);  // the first pass starts where the file was just opened
  EncodingProbe probe;
  std::optional<TextCleaner> cleaner;
  bool utf8 = false;
  const bool describing = settings.dry_run && settings.describe;
  std::string* cleaned = describing ? &impl.after : nullptr;
  if (cleaned) cleaned->clear();  // a second pass starts afresh
  if (describing) impl.before.clear();
  TempSink out(impl, window, settings.dry_run, cleaned);
  std::uint64_t bytes_read = 0;
  // One read that does not fill the buffer holds the whole file, which is then not copied.
  bool before_in_buffer = false;

  for (;;) {
    // No read goes past the size the file had when it was opened, which would only
    // meet the end: a file that grew since has changed, and its commit refuses it
    // anyway. A size of 0 says nothing (some files of the system's own look empty).
    std::size_t want = in.size;
    if (impl.read.size > 0) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, impl.read.size - bytes_read));
    if (want == 0) break;
    const std::size_t n = impl.files.Read(impl.original, in.data(), want);
    if (n == 0) break;
    if (describing) {
      if (bytes_read == 0 && n < in.size) {
        before_in_buffer = true;
      } else {
        impl.before.append(in.data(), n);
      }
    }
    bytes_read += n;
    probe.Feed(in.data(), n);
    if (probe.utf16_bom()) return PassEnd::kUtf16;
    if (probe.saw_zero()) return PassEnd::kZeroByte;
    if (!cleaner) {
      utf8 = !force_ansi && probe.reads_as_utf8();
      cleaner.emplace(options, utf8 ? nullptr : DbcsTableFor(settings.ansi_codepage));
    } else if (utf8 && !probe.reads_as_utf8()) {
      return PassEnd::kNotUtf8;
    }
    cleaner->Feed(in.data(), n, out);
    if (n < want) break;  // Read fills the buffer unless it met the end
  }
  probe.Finish();
  if (utf8 && !probe.reads_as_utf8()) return PassEnd::kNotUtf8;
  // A block comment left open at the end stays; the cleaner has its bytes read again.
  if (cleaner) {
    FinishCleaning(*cleaner, out, [&](std::uint64_t offset) {
      if (before_in_buffer) {
        impl.before.assign(in.data(), bytes_read);  // the buffer is read into again
        before_in_buffer = false;
      }
      impl.original.Seek(offset);
      while (std::size_t n = impl.files.Read(impl.original, in.data(), in.size)) cleaner->Feed(in.data(), n, out);
    });
  }

  report->bytes_before = bytes_read;
  if (!cleaner || !cleaner->changed()) {
    report->result = FileResult::kUnchanged;
    report->bytes_after = bytes_read;
    if (impl.copy) {
      out.Drain();  // the output is the input: written as it is, rather than read a second time
    } else {
      impl.DropTemp();
      if (cleaned) cleaned->clear();
    }
    return PassEnd::kDone;
  }
  report->result = FileResult::kCleaned;
  report->bytes_after = out.total();
  if (!settings.dry_run) {
    out.Drain();  // also makes the temporary of a file cleaned down to nothing
    if (!impl.copy) {
      // The access list first: the mode then gives its mask the original's bits.
      impl.files.CopyExtendedAttributes(impl.original, impl.temp);
      impl.temp.CopyAttributesFrom(impl.original);
    }
  } else if (cleaned) {
    if (out.drained()) {
      out.Drain();
      impl.after_text = impl.after;
    } else {
      impl.after_text = std::string_view(out.data(), out.pending());
    }
    impl.before_text = before_in_buffer ? std::string_view(in.data(), bytes_read) : std::string_view(impl.before);
  }
  return PassEnd::kDone;
}

// Cleans the open original whole: in UTF-8 while its bytes allow, else again from its
// start in the ANSI code page. A dry run's change is described under `name` while the
// buffers still hold the bytes.
PassEnd CleanWhole(PreparedRewrite::Impl& impl, const CleanOptions& options, const CleanSettings& settings,
                   FileReport* report, const std::string& name) {
  std::size_t chunk = settings.chunk_size > 0 ? settings.chunk_size : kChunkSize;
  // One byte more than the file lets the first read see all of a small file.
  if (impl.read.size < chunk) chunk = static_cast<std::size_t>(impl.read.size) + 1;
  Buffer in(chunk);
  Buffer window(chunk);
  PassEnd end = CleanPass(impl, options, settings, false, in, window, report);
  if (end == PassEnd::kNotUtf8) {
    impl.DropTemp();
    end = CleanPass(impl, options, settings, true, in, window, report);
  }
  if (end == PassEnd::kDone && settings.dry_run && settings.describe && report->result == FileResult::kCleaned) {
    settings.describe(name, impl.before_text, impl.after_text);
  }
  return end;
}

}  // namespace

PreparedRewrite PrepareCleanFile(const CleanOptions& options, const std::string& path, const CleanSettings& settings) {
  PreparedRewrite rewrite;
  try {
    auto impl = std::make_unique<PreparedRewrite::Impl>(*settings.files);
    // Rewriting one name would part it from the others, which keep the old text. Such a
    // file is left before it is opened: two of its names reached at once would otherwise
    // find each other's lock and fail as shared. The one look at the name also tells
    // whether it is a link to follow, which most names are not.
    platform::FileStamp named;
    bool found = impl->files.StampOf(path, &named);
    impl->path =
        found && settings.follow_links && platform::MayBeLink(named) ? platform::ResolveForRewrite(path) : path;
    if (impl->path != path) found = impl->files.StampOf(impl->path, &named);
    if (found && named.links > 1) {
      rewrite.report_ = FileReport{FileResult::kSkipped, named.size, named.size, SkipReason::kHardLinks};
      return rewrite;
    }
    // A dry run only reads, so that a read-only tree or mount can be checked. The path
    // leads to no link (resolved above), so not following one changes nothing.
    impl->original = settings.dry_run ? impl->files.OpenRead(impl->path) : impl->files.OpenExclusive(impl->path);
    impl->read = impl->original.StampAtOpen();
    const std::uint64_t size = impl->read.size;
    if (impl->read.links > 1) {
      rewrite.report_ = FileReport{FileResult::kSkipped, size, size, SkipReason::kHardLinks};
      return rewrite;
    }
    const PassEnd end = CleanWhole(*impl, options, settings, &rewrite.report_, path);
    if (LeftAlone(end)) {
      rewrite.report_ = FileReport{FileResult::kSkipped, size, size, SkipFor(end)};
      return rewrite;  // dropping the impl removes any temporary
    }
    if (!impl->temp_path.empty()) rewrite.impl_ = std::move(impl);
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
  return rewrite;
}

void FlushRewrites(std::span<PreparedRewrite> rewrites) {
  std::vector<PreparedRewrite::Impl*> pending;
  std::vector<platform::File*> temps;
  for (PreparedRewrite& r : rewrites) {
    if (!r.needs_commit() || r.impl_->flushed) continue;
    pending.push_back(r.impl_.get());
    temps.push_back(&r.impl_->temp);
  }
  if (pending.empty()) return;
  // The rewrites of one batch share their file system.
  pending.front()->files.Flush(temps);
  for (PreparedRewrite::Impl* impl : pending) impl->flushed = true;
}

void CommitRewrites(std::span<PreparedRewrite> rewrites) {
  FlushRewrites(rewrites);
  for (PreparedRewrite& r : rewrites) {
    if (!r.needs_commit()) continue;
    PreparedRewrite::Impl& impl = *r.impl_;
    // Someone else's save since the file was read is never overwritten: not one in
    // place (size or times), nor one by a rename (the name leads to another file). A
    // second try after a failed replacement finds the original closed already.
    platform::FileStamp named;
    if ((impl.original.is_open() && impl.files.Stamp(impl.original) != impl.read) ||
        !impl.files.StampOf(impl.path, &named) || named != impl.read) {
      AfxThrowFileException(CFileException::sharingViolation, -1, impl.path);
    }
    impl.original.Close();
    impl.files.Replace(impl.temp, impl.path, TempPathFor(impl.path));
    impl.temp_path.clear();
    r.impl_.reset();
  }
}

FileReport CleanFileInto(const CleanOptions& options, const std::string& source, const std::string& target,
                         const CleanSettings& settings) {
  try {
    PreparedRewrite::Impl impl(*settings.files);
    impl.copy = true;
    impl.path = target;
    impl.original = impl.files.OpenRead(source);
    impl.read = impl.original.StampAtOpen();
    return WriteOnce(settings.linked, impl.read, true, target, impl.files, [&] {
      const std::uint64_t size = impl.read.size;
      CleanSettings writing = settings;
      writing.dry_run = false;
      FileReport report;
      const PassEnd end = CleanWhole(impl, options, writing, &report, target);
      if (LeftAlone(end)) {
        // What the cleaner does not read is copied as it is.
        impl.DropTemp();
        CopyOpenFile(impl.original, impl.read, target, impl.files);
        return FileReport{FileResult::kSkipped, size, size, SkipFor(end)};
      }
      CopyFileAttributes(impl.original, impl.read, impl.temp, impl.files);
      impl.files.Replace(impl.temp, target, TempPathFor(target));
      impl.temp_path.clear();
      return report;
    });
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

FileReport CleanSourceFile(const CleanOptions& options, const std::string& path, const CleanSettings& settings) {
  PreparedRewrite rewrite = PrepareCleanFile(options, path, settings);
  if (rewrite.needs_commit()) CommitRewrites(std::span<PreparedRewrite>(&rewrite, 1));
  return rewrite.report();
}

}  // namespace gorvane

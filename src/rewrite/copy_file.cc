#include "rewrite/copy_file.h"

#include <algorithm>
#include <memory>
#include <new>

#include "errors/failure.h"
#include "rewrite/temp_name.h"

namespace gorvane {
namespace {

// A temporary beside `target`, removed unless it was put in place.
class Temporary {
 public:
  Temporary(platform::FileSystem& files, const std::string& target)
      : files_(files), path_(TempPathFor(target)), file_(files.CreateTemporary(path_, target)) {}
  ~Temporary() {
    if (path_.empty()) return;
    file_ = platform::File();
    try {
      files_.Remove(path_);
    } catch (...) {
      // Left for the rerun, which removes the temporaries of an unfinished copy.
    }
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  platform::File& file() { return file_; }
  void PutInPlace(const std::string& target) {
    files_.Replace(file_, target);
    path_.clear();
  }

 private:
  platform::FileSystem& files_;
  std::string path_;  // empty once in place
  platform::File file_;
};

}  // namespace

void CopyOpenFile(platform::File& original, const platform::FileStamp& stamp, const std::string& target,
                  platform::FileSystem& files) {
  try {
    // One byte more than the file lets a single read meet the end of a small one.
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(stamp.size + 1, kChunkSize));
    auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
    original.Seek(0);
    Temporary temp(files, target);
    while (std::size_t n = files.Read(original, buffer.get(), chunk)) {
      files.Write(temp.file(), buffer.get(), n);
      if (n < chunk) break;  // Read fills the buffer unless it met the end
    }
    files.CopyModeAndTime(temp.file(), stamp);
    temp.PutInPlace(target);
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

void CopyFileInto(const std::string& source, const std::string& target, const CleanSettings& settings) {
  platform::File original = settings.files->OpenRead(source);
  CopyOpenFile(original, settings.files->Stamp(original), target, *settings.files);
}

void WriteFileInto(const std::string& target, std::string_view text, platform::FileSystem& files) {
  Temporary temp(files, target);
  files.Write(temp.file(), text.data(), text.size());
  temp.PutInPlace(target);
}

void CopyLinkInto(const std::string& link, const std::string& target, const CleanSettings& settings) {
  settings.files->CopyLink(link, TempPathFor(target), target);
}

}  // namespace gorvane

#include "rewrite/copy_file.h"

#include <new>

#include "errors/failure.h"
#include "rewrite/linked_copies.h"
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
    try {
      files_.RemoveTemporary(file_);
    } catch (...) {
      // Left for the rerun, which removes the temporaries of an unfinished copy.
    }
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  platform::File& file() { return file_; }
  void PutInPlace(const std::string& target) {
    files_.Replace(file_, target, TempPathFor(target));
    path_.clear();
  }
  // False when something is at `target` already; the temporary then goes.
  bool PutInPlaceIfAbsent(const std::string& target) {
    if (!files_.PlaceNew(file_, target)) return false;
    path_.clear();
    return true;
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
    Temporary temp(files, target);
    files.CopyData(original, temp.file());
    CopyFileAttributes(original, stamp, temp.file(), files);
    temp.PutInPlace(target);
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

void CopyFileAttributes(const platform::File& original, const platform::FileStamp& stamp, platform::File& copy,
                        platform::FileSystem& files) {
  files.CopyExtendedAttributes(original, copy);
  files.CopyModeAndTime(copy, stamp);
}

void CopyFileInto(const std::string& source, const std::string& target, const CleanSettings& settings) {
  platform::File original = settings.files->OpenRead(source);
  const platform::FileStamp stamp = settings.files->Stamp(original);
  WriteOnce(settings.linked, stamp, false, target, *settings.files, [&] {
    CopyOpenFile(original, stamp, target, *settings.files);
    return FileReport{};
  });
}

bool WriteNewFile(const std::string& target, std::string_view text, platform::FileSystem& files) {
  Temporary temp(files, target);
  files.Write(temp.file(), text.data(), text.size());
  return temp.PutInPlaceIfAbsent(target);
}

void CopyFolderModeAndTime(const std::string& folder, const std::string& target, platform::FileSystem& files) {
  platform::FileStamp stamp;
  if (!files.StampOf(folder, &stamp)) AfxThrowFileException(CFileException::fileNotFound, -1, folder);
  files.CopyFolderExtendedAttributes(folder, target);
  files.SetFolderModeAndTime(target, stamp);
}

void CopyLinkInto(const std::string& link, const std::string& target, const CleanSettings& settings) {
  settings.files->CopyLink(link, TempPathFor(target), target);
}

}  // namespace gorvane

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "errors/failure.h"
#include "platform/file.h"
#include "platform/path_separator.h"
#include "platform/wide_path.h"

namespace gorvane::platform {
namespace {

constexpr std::intptr_t kClosed = -1;  // INVALID_HANDLE_VALUE

// A failing call that leaves no error code is still a failure, of no known cause.
[[noreturn]] void ThrowWin32(DWORD error, const std::string& name) {
  if (error == 0) AfxThrowFileException(CFileException::genericException, 0, name);
  AfxThrowFileException(CauseFromWin32Error(static_cast<long>(error)), static_cast<long>(error), name);
}

[[noreturn]] void ThrowLastError(const std::string& name) { ThrowWin32(::GetLastError(), name); }

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

void CloseQuietly(std::intptr_t handle) {
  if (handle != kClosed) ::CloseHandle(Handle(handle));
}

// Every call that takes a path takes it in the wide `\\?\` form (SystemPath), so that
// names in any script and paths of any length are the ones the user named.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
            const std::string& shown_as = {}) {
  return ::CreateFileW(SystemPath(path, shown_as).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Only links and junctions lead elsewhere; other reparse points (cloud placeholders,
// deduplicated files) are the user's own files and folders.
bool IsLinkTag(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT);
}

// Whether the entry at `path` itself (the `\\?\` form) is a link or junction.
bool IsLink(const std::wstring& path) {
  HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;  // whoever opens it next tells why
  FILE_ATTRIBUTE_TAG_INFO info;
  const BOOL ok = ::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info);
  ::CloseHandle(h);
  return ok && IsLinkTag(info.FileAttributes, info.ReparseTag);
}

std::int64_t Int64(LARGE_INTEGER value) { return static_cast<std::int64_t>(value.QuadPart); }

// The file's number on its volume, from the file system alone.
bool FileIndexOf(HANDLE h, std::uint64_t* index) {
  IO_STATUS_BLOCK io;
  FILE_INTERNAL_INFORMATION info;
  if (!NT_SUCCESS(::NtQueryInformationFile(h, &io, &info, sizeof info, FileInternalInformation))) return false;
  *index = static_cast<std::uint64_t>(info.IndexNumber.QuadPart);
  return true;
}

// The serial number of the volume that holds the file `h` at `path`. The volume's
// serial is asked once for each folder a thread meets in a row, not once for each of
// its files: Wine's mount manager answers it from another process, a wait per call,
// and every file of one folder lies on the folder's volume.
bool VolumeSerialOf(HANDLE h, const std::string& path, std::uint64_t* serial) {
  thread_local std::string last_folder;
  thread_local std::uint64_t last_serial = 0;
  const std::size_t cut = FindLastSeparator(path);
  const std::string_view folder = cut == std::string::npos ? std::string_view() : std::string_view(path).substr(0, cut);
  if (!folder.empty() && folder == last_folder) {
    *serial = last_serial;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  *serial = info.dwVolumeSerialNumber;
  last_folder.assign(folder);
  last_serial = *serial;
  return true;
}

bool StampOfHandle(HANDLE h, const std::string& path, FileStamp* stamp) {
  FILE_STANDARD_INFO standard;
  FILE_BASIC_INFO basic;
  if (!VolumeSerialOf(h, path, &stamp->device) || !FileIndexOf(h, &stamp->inode) ||
      !::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) ||
      !::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  stamp->size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  stamp->links = standard.NumberOfLinks;
  stamp->modified = Int64(basic.LastWriteTime);
  stamp->changed = Int64(basic.ChangeTime);
  stamp->mode = basic.FileAttributes;
  return true;
}

// The attributes alone: GetFileInformationByHandle asks for the volume's serial number
// too, which Wine's mount manager answers from another process, a wait per call.
// Throws as the file's own failure; 0 means none set.
DWORD Attributes(HANDLE h, const std::string& name) {
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) ThrowLastError(name);
  return basic.FileAttributes;
}

// The old data of a replaced file, kept aside under `kept` until the new data had the
// file's name, are no one's now; a name left behind is a stale temporary, which the
// next walk through the folder removes. Freeing a file's blocks can wait on the disk
// for milliseconds (ext4 mounted with discard). Wine's server removes the name for
// every thread of every program, one at a time, and frees the blocks there too unless
// this program holds the file still: once asked something through the handle, it
// does until the handle closes, so the blocks are freed on this thread instead.
void RemoveAside(const std::wstring& kept) {
  HANDLE h = ::CreateFileW(kept.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(kept.c_str());
    return;
  }
  FILE_STANDARD_INFO standard;
  ::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
  ::CloseHandle(h);
}

constexpr std::size_t kFlushThreads = 8;  // a batch's flushes at once (SyncAll)

}  // namespace

File::File(File&& other) noexcept
    : path_(std::move(other.path_)), name_(std::move(other.name_)), handle_(other.handle_) {
  other.handle_ = kClosed;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    CloseQuietly(handle_);
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

File::~File() { CloseQuietly(handle_); }

File File::OpenExclusive(const std::string& path) {
  HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  // A read-only file is refused as a write-protected disk is, which its failure then says.
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == FILE_ATTRIBUTE_READONLY) {
      ThrowWin32(ERROR_WRITE_PROTECT, path);
    }
    ThrowWin32(error, path);
  }
  File file(path, path, reinterpret_cast<std::intptr_t>(h));
  // An administrator may open a read-only file for writing; it still is not ours to change.
  const DWORD attributes = Attributes(h, path);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) ThrowWin32(ERROR_ACCESS_DENIED, path);
  if (attributes & FILE_ATTRIBUTE_READONLY) ThrowWin32(ERROR_WRITE_PROTECT, path);
  return file;
}

// Share mode 0 holds the temporary against RemoveStaleTemporary from its creation on.
File File::CreateTemporary(const std::string& path, const std::string& shown_as) {
  HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, shown_as);
  if (h == INVALID_HANDLE_VALUE) ThrowLastError(shown_as);
  return File(path, shown_as, reinterpret_cast<std::intptr_t>(h));
}

File File::OpenRead(const std::string& path) {
  HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) ThrowLastError(path);
  return File(path, path, reinterpret_cast<std::intptr_t>(h));
}

std::uint64_t File::Size() const {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(Handle(handle_), &size)) ThrowLastError(name_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

FileStamp File::Stamp() const {
  FileStamp stamp;
  if (!StampOfHandle(Handle(handle_), path_, &stamp)) ThrowLastError(name_);
  return stamp;
}

FileStamp File::StampAtOpen() const { return Stamp(); }

std::size_t File::Read(char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD want = static_cast<DWORD>(size - done < 0x40000000 ? size - done : 0x40000000);
    DWORD got = 0;
    if (!::ReadFile(Handle(handle_), buffer + done, want, &got, nullptr)) ThrowLastError(name_);
    if (got == 0) break;
    done += got;
  }
  return done;
}

void File::Write(const char* data, std::size_t size) {
  while (size > 0) {
    DWORD want = static_cast<DWORD>(size < 0x40000000 ? size : 0x40000000);
    DWORD wrote = 0;
    if (!::WriteFile(Handle(handle_), data, want, &wrote, nullptr)) ThrowLastError(name_);
    if (wrote < want) AfxThrowFileException(CFileException::diskFull, -1, name_);
    data += wrote;
    size -= wrote;
  }
}

void File::Seek(std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN)) ThrowLastError(name_);
}

void File::CopyAttributesFrom(const File& original) {
  const DWORD attributes = Attributes(Handle(original.handle_), original.name_);
  FILE_BASIC_INFO basic = {};  // zero times: left as they are
  basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(Handle(handle_), FileBasicInfo, &basic, sizeof basic)) {
    ThrowLastError(name_);
  }
}

void File::SetModeAndTime(const FileStamp& original) {
  FILE_BASIC_INFO copy = {};  // zero times: left as they are
  copy.LastWriteTime.QuadPart = original.modified;
  const bool read_only = (original.mode & FILE_ATTRIBUTE_READONLY) != 0;
  copy.FileAttributes = read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(Handle(handle_), FileBasicInfo, &copy, sizeof copy)) ThrowLastError(name_);
}

// The Windows program makes no copies of trees; a plain copy is enough here.
void File::CopyDataTo(File& copy) {
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
  Seek(0);
  while (std::size_t n = Read(buffer.get(), kBuffer)) copy.Write(buffer.get(), n);
}

// Flushing a whole volume needs an administrator; flushing a file does not. Each
// flush waits on the disk, so a batch's flushes overlap on threads of their own and
// the disk (or a journal that commits many files at once) takes them together. The
// failure told is that of the first file in the list that failed, whichever thread
// met it first; a thread that cannot be started leaves its share to the others.
void File::SyncAll(const std::vector<File*>& files) {
  std::vector<std::optional<DWORD>> failed(files.size());
  std::atomic<std::size_t> next{0};
  auto flush = [&files, &failed, &next] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();) {
      if (!::FlushFileBuffers(Handle(files[i]->handle_))) failed[i] = ::GetLastError();
    }
  };
  {
    std::vector<std::jthread> helpers;  // joined before the results are read
    const std::size_t wanted = std::min(files.size(), kFlushThreads);
    try {
      while (helpers.size() + 1 < wanted) helpers.emplace_back(flush);
    } catch (const std::system_error&) {
    }
    flush();
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    if (failed[i]) ThrowWin32(*failed[i], files[i]->name_);
}

void File::Close() {
  std::intptr_t handle = handle_;
  if (handle == kClosed) return;
  handle_ = kClosed;  // closed whether or not the system agrees
  if (!::CloseHandle(Handle(handle))) ThrowLastError(name_);
}

bool File::is_open() const { return handle_ != kClosed; }

// A link's final target, so that the cleaned text replaces the file and not the link.
std::string ResolveForRewrite(const std::string& path) {
  std::wstring wide;
  try {
    wide = SystemPath(path);
  } catch (const CFileException&) {
    return path;  // opening it tells why
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsLink(wide))
    return path;
  HANDLE h = ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::wstring target(MAX_PATH, L'\0');
  DWORD n;
  while ((n = ::GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) >= target.size()) {
    target.resize(n);
  }
  ::CloseHandle(h);
  if (n == 0) return path;
  target.resize(n);
  return Wtf8FromWide(target);
}

bool MayBeLink(const FileStamp& stamp) { return (stamp.mode & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Reading attributes never conflicts with a share mode, so this sees a file that
// someone holds too.
bool StampOf(const std::string& path, FileStamp* stamp) {
  HANDLE h = INVALID_HANDLE_VALUE;
  try {
    h = Open(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  } catch (const CFileException&) {
    return false;  // a name the system cannot have leads nowhere
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = StampOfHandle(h, path, stamp);
  ::CloseHandle(h);
  return ok;
}

// ReplaceFileW gives the new data the original's attributes, security descriptor,
// streams and creation time, which a rename would lose. Without a name to keep the
// original at, a failure part of the way leaves it nowhere (the replaced file "no
// longer exists"), and the temporary, which the caller removes on failure, would hold
// the only copy of the text: so the original stands at `aside` until the new data have
// its name. Where the call cannot work, a rename that replaces stands in: when there is
// no file to replace yet (a copy's first writing), and on file systems without the call
// (some network shares).
void ReplaceFileAtomically(File& source, const std::string& target, const std::string& aside) {
  // An open file cannot be replaced by; its data are on disk already (SyncAll).
  source.Close();
  const std::wstring from = SystemPath(source.path(), target), to = SystemPath(target),
                     kept = SystemPath(aside, target);
  if (::ReplaceFileW(to.c_str(), from.c_str(), kept.c_str(), 0, nullptr, nullptr)) {
    RemoveAside(kept);
    return;
  }
  const DWORD error = ::GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_PARAMETER:
      if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
      ThrowLastError(target);
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      // The original went to `aside` and the new data could not take its name: they
      // get a second try, else the original goes back.
      if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        RemoveAside(kept);
        return;
      }
      if (!::MoveFileExW(kept.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // Nothing has the name: the original is told where it stands.
        ThrowWin32(error, aside);
      }
      break;
    default:
      // Both files have their own names again (ERROR_UNABLE_TO_REMOVE_REPLACED,
      // ERROR_UNABLE_TO_MOVE_REPLACEMENT with a backup name, and every earlier failure).
      break;
  }
  ThrowWin32(error, target);
}

bool PlaceNewFile(File& source, const std::string& target) {
  source.Close();
  const std::wstring from = SystemPath(source.path(), target), to = SystemPath(target);
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  ThrowWin32(error, target);
}

void RemoveFile(const std::string& path) {
  if (!::DeleteFileW(SystemPath(path).c_str())) ThrowLastError(path);
}

void MakeFolder(const std::string& path) {
  const std::wstring wide = SystemPath(path);
  if (::CreateDirectoryW(wide.c_str(), nullptr)) return;
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return;
  }
  ThrowWin32(error, path);
}

void SetFolderModeAndTime(const std::string& path, const FileStamp& original) {
  HANDLE h = Open(path, FILE_WRITE_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (h == INVALID_HANDLE_VALUE) ThrowLastError(path);
  FILE_BASIC_INFO basic = {};  // zero times: left as they are
  basic.LastWriteTime.QuadPart = original.modified;
  basic.FileAttributes = FILE_ATTRIBUTE_DIRECTORY | (original.mode & FILE_ATTRIBUTE_READONLY);
  const BOOL ok = ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  const DWORD error = ::GetLastError();
  ::CloseHandle(h);
  if (!ok) ThrowWin32(error, path);
}

void LinkFile(const std::string& /*existing*/, const std::string& /*temp*/, const std::string& /*target*/) {
  AfxThrowNotSupportedException();
}

// The Windows program makes no copies; links there need rights most users lack.
void CopyLink(const std::string& /*link*/, const std::string& /*temp*/, const std::string& /*target*/) {
  AfxThrowNotSupportedException();
}

// A live cleaning holds its temporary with share mode 0, so it cannot be opened here;
// anything else is deleted when this handle closes.
bool RemoveStaleTemporary(const std::string& path) {
  HANDLE h = INVALID_HANDLE_VALUE;
  try {
    h = Open(path, DELETE, 0, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT);
  } catch (const CFileException&) {
    return false;
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  return ::CloseHandle(h) != 0;
}

void RemoveTemporary(File& temporary) {
  temporary.Close();
  RemoveFile(temporary.path());
}

// Files are reached by path here: a folder that became a link or junction is refused
// where the walk lists it (DirReader::Open), not below.
ConfinedTree::ConfinedTree(const std::string& /*top*/) {}
ConfinedTree::~ConfinedTree() = default;
void ConfinedTree::FollowFolder(const std::string& /*folder*/) {}

DirReader::~DirReader() { Close(); }

namespace {

int ListFault(const std::string& folder) {
  return g_list_fault_for_testing != nullptr ? g_list_fault_for_testing(folder) : 0;
}

DirEntry::Kind KindOf(const WIN32_FIND_DATAW& data) {
  if (IsLinkTag(data.dwFileAttributes, data.dwReserved0)) return DirEntry::kLink;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? DirEntry::kFolder : DirEntry::kFile;
}

}  // namespace

void DirReader::Open(const std::string& folder, bool follow_link) {
  Close();
  folder_ = folder;
  if (int error = ListFault(folder)) ThrowWin32(static_cast<DWORD>(error), folder);
  std::wstring pattern = SystemPath(folder);
  // A folder that became a link or junction since it was listed is not entered unless
  // links are followed. (The system lists the target of one named as the folder itself.)
  if (!follow_link && IsLink(pattern)) ThrowWin32(ERROR_BAD_PATHNAME, folder);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;  // the root of an empty drive has no "." either
    ThrowWin32(error, folder);
  }
  handle_ = h;
  first_.name = Wtf8FromWide(data.cFileName);
  first_.kind = KindOf(data);
  has_first_ = true;
}

bool DirReader::Next(DirEntry* entry) {
  if (handle_ == nullptr) return false;
  for (;;) {
    if (has_first_) {
      *entry = std::move(first_);
      has_first_ = false;
    } else {
      if (int error = ListFault(folder_)) ThrowWin32(static_cast<DWORD>(error), folder_);
      WIN32_FIND_DATAW data;
      if (!::FindNextFileW(handle_, &data)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NO_MORE_FILES) return false;
        ThrowWin32(error, folder_);
      }
      entry->name = Wtf8FromWide(data.cFileName);
      entry->kind = KindOf(data);
    }
    if (entry->name != "." && entry->name != "..") return true;
  }
}

void DirReader::Close() {
  if (handle_ != nullptr) ::FindClose(handle_);
  handle_ = nullptr;
  has_first_ = false;
}

bool GetFileInfo(const std::string& path, DirEntry::Kind* kind, FileId* id) {
  HANDLE h = INVALID_HANDLE_VALUE;
  try {
    h = Open(path, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  } catch (const CFileException&) {
    return false;
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok) return false;
  *kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? DirEntry::kFolder : DirEntry::kFile;
  id->device = info.dwVolumeSerialNumber;
  id->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

char PathSeparator() { return '\\'; }
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
unsigned SystemAnsiCodePage() { return ::GetACP(); }

}  // namespace gorvane::platform

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "errors/failure.h"
#include "platform/confined_folder_posix.h"
#include "platform/extended_attributes.h"

namespace gorvane::platform {
namespace {

constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kDefaultList = "system.posix_acl_default";

[[noreturn]] void ThrowErrno(int error, const std::string& name) {
  AfxThrowFileException(CauseFromErrno(error), error, name);
}

bool NoAttributes(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The names of the attributes of `fd`, each ended by a zero byte; none where its file
// system keeps none.
std::string Names(int fd, const std::string& name) {
  std::string names;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0 && NoAttributes(errno)) return {};
    if (size < 0) ThrowErrno(errno, name);
    if (size == 0) return {};
    names.resize(static_cast<std::size_t>(size));
    const ssize_t n = ::flistxattr(fd, names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<std::size_t>(n));
      return names;
    }
    if (errno != ERANGE) ThrowErrno(errno, name);  // more names since the first call: again
  }
}

bool Listed(std::string_view names, std::string_view attribute) {
  while (!names.empty()) {
    const std::string_view one = names.substr(0, names.find('\0'));
    if (one == attribute) return true;
    names.remove_prefix(std::min(names.size(), one.size() + 1));
  }
  return false;
}

// False where `fd` has no attribute `attribute`.
bool Value(int fd, const char* attribute, std::string* value, const std::string& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, attribute, nullptr, 0);
    if (size < 0 && (errno == ENODATA || NoAttributes(errno))) return false;
    if (size < 0) ThrowErrno(errno, name);
    value->resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    const ssize_t n = ::fgetxattr(fd, attribute, value->data(), value->size());
    if (n >= 0) {
      value->resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno == ENODATA) return false;
    if (errno != ERANGE) ThrowErrno(errno, name);
  }
}

void CopyAll(int from, const std::string& from_name, int to, const std::string& to_name) {
  const std::string names = Names(from, from_name);
  std::string value, held;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* attribute = names.c_str() + at;
    if (!Value(from, attribute, &value, from_name)) continue;  // removed since it was listed
    // A security label the system gave the copy is often the original's already, and
    // setting it again could need privileges.
    if (Value(to, attribute, &held, to_name) && held == value) continue;
    if (::fsetxattr(to, attribute, value.data(), value.size(), 0) != 0) ThrowErrno(errno, to_name);
  }
  // A new file or folder takes its folder's default list, which may grant what the
  // original does not.
  const std::string copy_names = Names(to, to_name);
  for (const char* list : {kAccessList, kDefaultList}) {
    if (Listed(names, list) || !Listed(copy_names, list)) continue;
    if (::fremovexattr(to, list) != 0 && errno != ENODATA) ThrowErrno(errno, to_name);
  }
}

class Folder {
 public:
  // Reached as every other path is, so that a folder swapped for a link meanwhile leads
  // nowhere outside the tree.
  explicit Folder(const std::string& path) : fd_(OpenFolderNoFollow(path)) {}
  ~Folder() { ::close(fd_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

void CopyExtendedAttributes(const File& original, File& copy) {
  CopyAll(static_cast<int>(original.native_handle()), original.name(), static_cast<int>(copy.native_handle()),
          copy.name());
}

void CopyFolderExtendedAttributes(const std::string& folder, const std::string& copy) {
  const Folder from(folder);
  const Folder to(copy);
  CopyAll(from.fd(), folder, to.fd(), copy);
}

}  // namespace gorvane::platform

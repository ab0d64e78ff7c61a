/*
 * Carries out file operations by handing each one to a File method or to a free function of the
 * platform namespace. No call here checks arguments, retries or catches anything, so results and
 * exceptions reach the caller just as the lower layer gives them. The class holds no data, and the
 * order of calls, such as creating, writing, flushing and then replacing, is up to the caller.
 * Apart from this, one function picks a code page for text.
 */
#include "platform/file_system.h"

#include "platform/extended_attributes.h"

namespace gorvane::platform {

// The object is built on the first call, which C++ makes safe across threads, and every caller
// shares it.
RealFileSystem& RealFileSystem::Get() {
  static RealFileSystem real;
  return real;
}

File RealFileSystem::OpenExclusive(const std::string& path) { return File::OpenExclusive(path); }

File RealFileSystem::CreateTemporary(const std::string& path, const std::string& shown_as) {
  return File::CreateTemporary(path, shown_as);
}

File RealFileSystem::OpenRead(const std::string& path) { return File::OpenRead(path); }

std::size_t RealFileSystem::Read(File& file, char* buffer, std::size_t size) { return file.Read(buffer, size); }

void RealFileSystem::Write(File& file, const char* data, std::size_t size) { file.Write(data, size); }

void RealFileSystem::Flush(const std::vector<File*>& files) { File::SyncAll(files); }

FileStamp RealFileSystem::Stamp(const File& file) { return file.Stamp(); }

// The platform:: prefix is needed: inside the class the bare name finds this method, which would
// then call itself without end. The same holds for the other forwarders that carry it.
bool RealFileSystem::StampOf(const std::string& path, FileStamp* stamp) { return platform::StampOf(path, stamp); }

void RealFileSystem::Replace(File& temporary, const std::string& target, const std::string& aside) {
  ReplaceFileAtomically(temporary, target, aside);
}

bool RealFileSystem::PlaceNew(File& temporary, const std::string& target) { return PlaceNewFile(temporary, target); }

void RealFileSystem::Remove(const std::string& path) { RemoveFile(path); }

void RealFileSystem::RemoveTemporary(File& temporary) { platform::RemoveTemporary(temporary); }

bool RealFileSystem::RemoveStaleTemporary(const std::string& path) { return platform::RemoveStaleTemporary(path); }

// Mode and time come from a stamp, so the original need not be open here.
void RealFileSystem::CopyModeAndTime(File& copy, const FileStamp& original) { copy.SetModeAndTime(original); }

void RealFileSystem::CopyExtendedAttributes(const File& original, File& copy) {
  platform::CopyExtendedAttributes(original, copy);
}

void RealFileSystem::CopyFolderExtendedAttributes(const std::string& folder, const std::string& copy) {
  platform::CopyFolderExtendedAttributes(folder, copy);
}

void RealFileSystem::CopyData(File& original, File& copy) { original.CopyDataTo(copy); }

void RealFileSystem::MakeFolder(const std::string& path) { platform::MakeFolder(path); }

void RealFileSystem::SetFolderModeAndTime(const std::string& path, const FileStamp& original) {
  platform::SetFolderModeAndTime(path, original);
}

void RealFileSystem::CopyLink(const std::string& link, const std::string& temp, const std::string& target) {
  platform::CopyLink(link, temp, target);
}

void RealFileSystem::LinkFile(const std::string& existing, const std::string& temp, const std::string& target) {
  platform::LinkFile(existing, temp, target);
}

// Asks `supported`, which must not be null, about the system's code page only. If that is 1252 and
// the answer is false, the result is 936, returned without asking about it.
unsigned DefaultTextCodePage(bool (*supported)(unsigned codepage)) {
  const unsigned system = SystemAnsiCodePage();
  return supported(system) ? system : 936;
}

}  // namespace gorvane::platform

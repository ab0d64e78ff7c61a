// The file operations of a rewrite and of the walk's commits, behind one interface,
// so that a test can make any of them fail where the system seldom does. The real
// one forwards to platform/file.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file.h"

namespace gorvane::platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual File OpenExclusive(const std::string& path) = 0;
  virtual File CreateTemporary(const std::string& path, const std::string& shown_as) = 0;
  virtual File OpenRead(const std::string& path) = 0;
  virtual std::size_t Read(File& file, char* buffer, std::size_t size) = 0;
  virtual void Write(File& file, const char* data, std::size_t size) = 0;
  // Puts the written data of these files on disk (File::SyncAll).
  virtual void Flush(const std::vector<File*>& files) = 0;
  virtual FileStamp Stamp(const File& file) = 0;
  virtual bool StampOf(const std::string& path, FileStamp* stamp) = 0;
  // `aside`: a free name beside `target` (ReplaceFileAtomically).
  virtual void Replace(File& temporary, const std::string& target, const std::string& aside) = 0;
  // Puts a temporary at `target` unless something is there (PlaceNewFile).
  virtual bool PlaceNew(File& temporary, const std::string& target) = 0;
  virtual void Remove(const std::string& path) = 0;
  // Closes and removes a temporary where it was made (platform::RemoveTemporary).
  virtual void RemoveTemporary(File& temporary) = 0;
  virtual bool RemoveStaleTemporary(const std::string& path) = 0;
  // What a copy of a tree needs besides.
  virtual void CopyModeAndTime(File& copy, const FileStamp& original) = 0;
  // A file's or folder's extended attributes and access lists, onto its copy before
  // the copy's mode is set (platform/extended_attributes.h). Also for a rewrite in place.
  virtual void CopyExtendedAttributes(const File& original, File& copy) = 0;
  virtual void CopyFolderExtendedAttributes(const std::string& folder, const std::string& copy) = 0;
  // All bytes of `original` into the new `copy`, holes kept (File::CopyDataTo).
  virtual void CopyData(File& original, File& copy) = 0;
  virtual void MakeFolder(const std::string& path) = 0;
  virtual void SetFolderModeAndTime(const std::string& path, const FileStamp& original) = 0;
  virtual void CopyLink(const std::string& link, const std::string& temp, const std::string& target) = 0;
  virtual void LinkFile(const std::string& existing, const std::string& temp, const std::string& target) = 0;
};

class RealFileSystem : public FileSystem {
 public:
  // The one that settings use unless a test gives its own.
  static RealFileSystem& Get();

  File OpenExclusive(const std::string& path) override;
  File CreateTemporary(const std::string& path, const std::string& shown_as) override;
  File OpenRead(const std::string& path) override;
  std::size_t Read(File& file, char* buffer, std::size_t size) override;
  void Write(File& file, const char* data, std::size_t size) override;
  void Flush(const std::vector<File*>& files) override;
  FileStamp Stamp(const File& file) override;
  bool StampOf(const std::string& path, FileStamp* stamp) override;
  void Replace(File& temporary, const std::string& target, const std::string& aside) override;
  bool PlaceNew(File& temporary, const std::string& target) override;
  void Remove(const std::string& path) override;
  void RemoveTemporary(File& temporary) override;
  bool RemoveStaleTemporary(const std::string& path) override;
  void CopyModeAndTime(File& copy, const FileStamp& original) override;
  void CopyExtendedAttributes(const File& original, File& copy) override;
  void CopyFolderExtendedAttributes(const std::string& folder, const std::string& copy) override;
  void CopyData(File& original, File& copy) override;
  void MakeFolder(const std::string& path) override;
  void SetFolderModeAndTime(const std::string& path, const FileStamp& original) override;
  void CopyLink(const std::string& link, const std::string& temp, const std::string& target) override;
  void LinkFile(const std::string& existing, const std::string& temp, const std::string& target) override;
};

}  // namespace gorvane::platform

#include "ui/shown_paths.h"

#include "errors/failure.h"
#include "platform/text.h"

namespace gorvane {
namespace {

std::string Shown(const std::string& path) { return platform::UserTextFromPath(path); }

// A failure's text names the path it is told with.
std::string ShownText(const std::string& path, std::string text) {
  const std::size_t at = text.find(path);
  if (!path.empty() && at != std::string::npos) text.replace(at, path.size(), Shown(path));
  return text;
}

}  // namespace

void ShownPathsObserver::OnFolder(const std::string& folder) { shown_->OnFolder(Shown(folder)); }
void ShownPathsObserver::OnFile(const std::string& path, const FileReport& report) {
  shown_->OnFile(Shown(path), report);
}
void ShownPathsObserver::OnDeleted(const std::string& path) { shown_->OnDeleted(Shown(path)); }
void ShownPathsObserver::OnFailure(const std::string& path, const std::string& text) {
  shown_->OnFailure(Shown(path), ShownText(path, text));
}
void ShownPathsObserver::OnFolderFailure(const std::string& folder, const std::string& text) {
  shown_->OnFolderFailure(Shown(folder), ShownText(folder, text));
}
void ShownPathsObserver::OnLeft(const std::string& path, LeftReason reason, bool is_folder) {
  shown_->OnLeft(Shown(path), reason, is_folder);
}
void ShownPathsObserver::OnCopied(const std::string& path) { shown_->OnCopied(Shown(path)); }
void ShownPathsObserver::OnTemporaryRemoved(const std::string& path) { shown_->OnTemporaryRemoved(Shown(path)); }
void ShownPathsObserver::OnProgress(std::uint64_t files_found) { shown_->OnProgress(files_found); }

WalkSummary ProcessShownFolder(const std::string& folder, const CleanOptions& options, const WalkSettings& settings,
                               WalkObserver* observer) {
  ShownPathsObserver shown(observer);
  try {
    return ProcessFolder(platform::PathFromUserText(folder), options, settings, observer != nullptr ? &shown : nullptr);
  } catch (const CFileException& failure) {
    throw CFileException(failure.m_cause, failure.m_lOsError, Shown(failure.m_strFileName));
  }
}

}  // namespace gorvane

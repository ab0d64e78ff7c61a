#include "cli/held_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli/display_text.h"
#include "cli/messages.h"
#include "errors/failure.h"

namespace gorvane::cli {
namespace {

[[noreturn]] void Fail(int code) { AfxThrowFileException(CauseFromErrno(code), code, Tr(msg::kHeldFileName)); }

int Fault(const char* operation) { return g_held_fault_for_testing ? g_held_fault_for_testing(operation) : 0; }

// The held file could not be made: the failure names the folder it was to be made in
// and the variable that chose it, which the user can set right.
class NotMade final : public CException {
 public:
  explicit NotMade(const CFileException& why) {
    const platform::TemporaryFolder folder = platform::TemporaryFolderOfUser();
    char name[1024];
    std::snprintf(name, sizeof name, Tr(msg::kTemporaryFolder), QuoteName(folder.path).c_str(), folder.variable);
    const std::string reason = CFileException(why.m_cause, why.m_lOsError, name).Text();
    char text[2048];
    std::snprintf(text, sizeof text, Tr(msg::kHeldFileNotMade), reason.c_str());
    text_ = text;
  }
  bool GetErrorMessage(char* buffer, std::size_t size) const override {
    std::snprintf(buffer, size, "%s", text_.c_str());
    return true;
  }

 private:
  std::string text_;
};

}  // namespace

void HeldBytes::Reset(std::uint64_t start) {
  start_ = start;
  size_ = 0;
  memory_.clear();
  if (file_ && file_->Empty()) return;
  file_.reset();  // a file that cannot be emptied is dropped
}

void HeldBytes::ToFile() {
  if (int fault = Fault("open")) Fail(fault);
  try {
    file_ = std::make_unique<platform::UnnamedFile>(Tr(msg::kHeldFileName));
  } catch (const CFileException& e) {
    throw NotMade(e);
  }
  Write(memory_.data(), memory_.size());
  std::string().swap(memory_);  // give the memory back
}

void HeldBytes::Write(const char* data, std::size_t size) {
  if (int fault = Fault("write")) Fail(fault);
  file_->Write(data, size);
}

void HeldBytes::Append(const char* data, std::size_t size) {
  if (size == 0) return;
  if (!file_ && memory_.size() + size > limit_) ToFile();
  if (file_) {
    Write(data, size);
  } else {
    memory_.append(data, size);
  }
  size_ += size;
}

void HeldBytes::Replay(std::uint64_t from, char* buffer, std::size_t buffer_size,
                       const std::function<void(const char*, std::size_t)>& take) {
  if (from < start_ || from > end()) AfxThrowInvalidArgException();  // bytes no longer held
  std::uint64_t at = from - start_;
  if (!file_) {
    take(memory_.data() + at, static_cast<std::size_t>(size_ - at));
    return;
  }
  while (at < size_) {
    if (int fault = Fault("read")) Fail(fault);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_size, size_ - at));
    const std::size_t k = file_->ReadAt(at, buffer, want);
    if (k == 0) Fail(EIO);  // the file is shorter than what was written to it
    take(buffer, k);
    at += k;
  }
}

}  // namespace gorvane::cli

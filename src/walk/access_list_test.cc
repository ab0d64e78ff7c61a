// Access lists and other extended attributes of files and folders, kept by a cleaning
// in place and by a clean copy. A rewrite or copy that dropped an access list would
// give the group its mask's rights: `g::---,u:nobody:rw` on a file of mode 0660 would
// become plain rw-rw----.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "errors/failure.h"
#include "platform/faulty_file_system.h"
#include "walk/process_folder.h"
#include "walk/process_folder_fixture.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccess = "system.posix_acl_access";
constexpr const char* kDefault = "system.posix_acl_default";
constexpr const char* kNote = "user.origin";

// An access list as Linux stores it in its attribute: a version, then each entry's tag,
// permissions and id, little-endian, in the order of their tags.
struct Entry {
  std::uint16_t tag;  // 1 owner, 2 a user, 4 the group, 8 a group, 0x10 the mask, 0x20 others
  std::uint16_t perm;
  std::uint32_t id = 0xFFFFFFFF;
};
std::string AccessList(std::initializer_list<Entry> entries) {
  std::string bytes;
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return bytes;
}

// u::rw-,u:nobody:rw-,g::---,m::rw-,o::---: of mode 0660, which it is kept with.
const std::string kNobodyOnly = AccessList({{1, 6}, {2, 6, 65534}, {4, 0}, {0x10, 6}, {0x20, 0}});
// A folder's default list that grants user 4321 reading of every new file.
const std::string kReaderDefault = AccessList({{1, 7}, {2, 4, 4321}, {4, 5}, {0x10, 5}, {0x20, 5}});
const std::string kNoteValue = "from the vendor drop";

bool Set(const fs::path& path, const char* name, const std::string& value) {
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// The attribute's value, or "(none)".
std::string Get(const fs::path& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return "(none)";
  value.resize(static_cast<std::size_t>(n));
  return value;
}

unsigned ModeOf(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A tree with an access list on a source and on a text file, a user attribute on a
// source, and a folder with a default list whose source has no list of its own.
class AccessListTest : public ProcessFolderTest {
 protected:
  void SetUp() override {
    ProcessFolderTest::SetUp();
    src_ = root_ / "src";
    Write(src_ / "a.c", kSource);
    Write(src_ / "n.txt", kSource);
    Write(src_ / "x.c", kSource);
    Write(src_ / "sub" / "plain.c", kSource);
    for (const char* name : {"a.c", "n.txt"}) fs::permissions(src_ / name, fs::perms(0660));
    fs::permissions(src_ / "sub" / "plain.c", fs::perms(0640));
    if (!Set(src_ / "a.c", kAccess, kNobodyOnly)) GTEST_SKIP() << "no access lists here: " << errno;
    ASSERT_TRUE(Set(src_ / "n.txt", kAccess, kNobodyOnly));
    if (!Set(src_ / "x.c", kNote, kNoteValue)) GTEST_SKIP() << "no user attributes here: " << errno;
    ASSERT_TRUE(Set(src_ / "sub", kDefault, kReaderDefault));
  }

  struct Expected {
    const char* path;  // below the tree that is checked
    const char* attribute;
    std::string value;
    unsigned mode;  // 0: not checked
  };
  void Check(const fs::path& tree, std::initializer_list<Expected> table) {
    for (const Expected& e : table) {
      SCOPED_TRACE(std::string(e.path) + " " + e.attribute);
      EXPECT_EQ(Get(tree / e.path, e.attribute), e.value);
      if (e.mode != 0) {
        EXPECT_EQ(ModeOf(tree / e.path), e.mode);
      }
    }
  }

  fs::path src_;
};

TEST_F(AccessListTest, CleaningInPlaceKeepsThem) {
  const WalkSummary s = ProcessFolder(src_.string(), {}, Settings(2));
  EXPECT_EQ(s.files_cleaned, 3u);
  EXPECT_EQ(Read(src_ / "a.c"), Cleaned(kSource));
  Check(src_, {
                  {"a.c", kAccess, kNobodyOnly, 0660},
                  {"x.c", kNote, kNoteValue, 0},
                  // Not the list the folder would give a new file: the original had none.
                  {"sub/plain.c", kAccess, "(none)", 0640},
              });
}

TEST_F(AccessListTest, CleanCopyKeepsThem) {
  WalkSettings settings = Settings(2);
  settings.output = (root_ / "out").string();
  fs::create_directory(settings.output);
  const WalkSummary s = ProcessFolder(src_.string(), {}, settings);
  EXPECT_EQ(s.failures, 0u);
  EXPECT_EQ(Read(root_ / "out" / "a.c"), Cleaned(kSource));
  EXPECT_EQ(Read(root_ / "out" / "n.txt"), kSource);
  Check(root_ / "out", {
                           {"a.c", kAccess, kNobodyOnly, 0660},
                           {"n.txt", kAccess, kNobodyOnly, 0660},
                           {"x.c", kNote, kNoteValue, 0},
                           {"sub", kDefault, kReaderDefault, 0},
                           {"sub/plain.c", kAccess, "(none)", 0640},
                       });
}

// Where the file system refuses the attributes, the file fails and stays as it was,
// its access list and mode with it; no temporary is left.
TEST_F(AccessListTest, RefusedAttributesFailTheFile) {
  testing::FaultyFileSystem faulty;
  const std::string refused = (src_ / "a.c").string();
  faulty.Fail(testing::FaultyFileSystem::Op::kExtendedAttributes, CFileException::accessDenied,
              [&](const std::string& name, unsigned) { return name == refused; });
  WalkSettings settings = Settings(2, true);
  settings.clean.files = &faulty;
  Recorder rec;
  const WalkSummary s = ProcessFolder(src_.string(), {}, settings, &rec);
  EXPECT_EQ(s.failures, 1u);
  EXPECT_EQ(rec.failures.count(refused), 1u);
  EXPECT_EQ(Read(refused), kSource);
  Check(src_, {{"a.c", kAccess, kNobodyOnly, 0660}});
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
}  // namespace gorvane

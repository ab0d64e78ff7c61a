// The walk writing a copy of a tree, with its file operations failing one at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "cleaner/clean_text.h"
#include "errors/failure.h"
#include "platform/faulty_file_system.h"
#include "platform/scratch_folder.h"
#include "walk/process_folder.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;
using Op = testing::FaultyFileSystem::Op;

const std::string kSource = "int a; // one\r\n\tint b; /* two */\r\n";
const std::string kText = "notes // not a source\n";

class Recorder : public WalkObserver {
 public:
  void OnFile(const std::string& p, const FileReport&) override { done.insert(p); }
  void OnCopied(const std::string& p) override { done.insert(p); }
  void OnFailure(const std::string& p, const std::string&) override { failed.insert(p); }
  void OnFolderFailure(const std::string& f, const std::string&) override { failed.insert(f); }
  std::set<std::string> done, failed;
};

// `src` copied to `out` on two threads, every failure told.
Recorder CopyThrough(testing::FaultyFileSystem& faulty, const fs::path& src, const fs::path& out) {
  WalkSettings settings;
  settings.jobs = 2;
  settings.keep_going = true;
  settings.output = out.string();
  settings.clean.files = &faulty;
  Recorder rec;
  ProcessFolder(src.string(), CleanOptions{}, settings, &rec);
  return rec;
}

struct Fault {
  const char* name;
  Op op;
  const char* at;          // the name the failing call carries: "out/..." or "src/..."
  const char* victim;      // the entry of the source that is then not copied
  bool only_mode = false;  // the victim, a folder, is copied but keeps the mode it was filled with
};

class CopyFaultTest : public testing::ScratchFolder, public ::testing::WithParamInterface<Fault> {};

// Each failure is told on its own entry and nothing of it is left in the copy, not
// even a temporary; every other entry is copied whole. The source stays as it was.
TEST_P(CopyFaultTest, IsToldAndTheRestIsCopied) {
  const Fault& fault = GetParam();
  const fs::path src = dir_ / "src", out = dir_ / "out";
  fs::create_directories(src / "sub");
  fs::create_directories(out);
  const std::map<std::string, std::string> files = {
      {"a.c", kSource}, {"n.txt", kText}, {"sub/b.c", kSource}, {"sub/m.txt", kText}};
  for (const auto& [name, text] : files) std::ofstream(src / name, std::ios::binary) << text;
  fs::create_symlink("a.c", src / "l");

  testing::FaultyFileSystem faulty;
  const std::string at = (dir_ / fault.at).string();
  faulty.Fail(fault.op, CFileException::hardIO, [at](const std::string& name, unsigned) { return name == at; });
  const Recorder rec = CopyThrough(faulty, src, out);

  const std::string victim = (src / fault.victim).string();
  EXPECT_EQ(rec.failed, std::set<std::string>{victim});
  if (fault.only_mode) {
    // Never more open than the original while it could not be given its mode.
    EXPECT_EQ(fs::status(out / fault.victim).permissions(), fs::perms::owner_all);
  }
  for (const auto& [name, text] : files) {
    EXPECT_EQ(Slurp((src / name).string()), text) << name;
    const fs::path copy = out / name;
    if (!fault.only_mode && (src / name).string().rfind(victim, 0) == 0) {
      EXPECT_FALSE(fs::exists(copy)) << name;
    } else {
      EXPECT_EQ(Slurp(copy.string()), name.ends_with(".c") ? CleanText(text, CleanOptions{}) : text) << name;
    }
  }
  EXPECT_EQ(fs::is_symlink(out / "l"), victim != (src / "l").string());
  for (auto& e : fs::recursive_directory_iterator(out))
    EXPECT_EQ(e.path().filename().string().find(".gorvane-"), std::string::npos) << e.path();
}

// Two names of one file: the copy is written once and the other name linked to it.
// When the link cannot be made, that name alone fails, whichever of the two it is.
using CopyTest = testing::ScratchFolder;

TEST_F(CopyTest, HardLinkFailureIsToldOnTheLinkedName) {
  const fs::path src = dir_ / "src", out = dir_ / "out";
  fs::create_directories(src / "sub");
  fs::create_directories(out);
  std::ofstream(src / "n.txt", std::ios::binary) << kText;
  fs::create_hard_link(src / "n.txt", src / "sub" / "h.txt");
  testing::FaultyFileSystem faulty;
  faulty.Fail(Op::kHardLink, CFileException::hardIO, [](const std::string&, unsigned) { return true; });
  const Recorder rec = CopyThrough(faulty, src, out);

  ASSERT_EQ(rec.failed.size(), 1u);
  ASSERT_EQ(rec.done.size(), 1u);
  const fs::path failed = fs::relative(*rec.failed.begin(), src), done = fs::relative(*rec.done.begin(), src);
  EXPECT_FALSE(fs::exists(out / failed)) << failed;
  EXPECT_EQ(Slurp((out / done).string()), kText) << done;
  EXPECT_EQ(fs::hard_link_count(src / "n.txt"), 2u);
  for (auto& e : fs::recursive_directory_iterator(out))
    EXPECT_EQ(e.path().filename().string().find(".gorvane-"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Operations, CopyFaultTest,
                         ::testing::Values(Fault{"ReadOpen", Op::kOpen, "src/n.txt", "n.txt"},
                                           Fault{"Read", Op::kRead, "src/a.c", "a.c"},
                                           Fault{"CreateCleaned", Op::kCreate, "out/a.c", "a.c"},
                                           Fault{"CreateCopied", Op::kCreate, "out/n.txt", "n.txt"},
                                           Fault{"WriteCopied", Op::kWrite, "out/sub/m.txt", "sub/m.txt"},
                                           Fault{"WriteCleaned", Op::kWrite, "out/a.c", "a.c"},
                                           Fault{"Attributes", Op::kAttributes, "out/sub/b.c", "sub/b.c"},
                                           Fault{"RenameCopied", Op::kReplace, "out/n.txt", "n.txt"},
                                           Fault{"RenameCleaned", Op::kReplace, "out/sub/b.c", "sub/b.c"},
                                           Fault{"Link", Op::kLink, "out/l", "l"},
                                           Fault{"MakeFolder", Op::kMakeFolder, "out/sub", "sub"},
                                           Fault{"FolderMode", Op::kAttributes, "out/sub", "sub", true},
                                           Fault{"AccessListCleaned", Op::kExtendedAttributes, "out/a.c", "a.c"},
                                           Fault{"AccessListCopied", Op::kExtendedAttributes, "out/n.txt", "n.txt"},
                                           Fault{"FolderAccessList", Op::kExtendedAttributes, "out/sub", "sub", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gorvane

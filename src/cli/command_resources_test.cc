// Checks the resources of the built command file: what Explorer and the system read from
// it. The shipped command is i686, which this machine cannot run, so it is read as data.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gorvane_version.h"

namespace gorvane {
namespace {

// Tests run under Wine, where the host's root is drive Z:.
std::wstring CommandPath() {
  std::string path = GORVANE_COMMAND_EXE;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  return std::wstring(path.begin(), path.end());
}

// The resource types by number (RT_MANIFEST, RT_GROUP_ICON, RT_STRING), as <windows.h>
// spells them narrow in a build without UNICODE.
const LPCWSTR kManifest = MAKEINTRESOURCEW(24), kIconGroup = MAKEINTRESOURCEW(14), kStrings = MAKEINTRESOURCEW(6);

class CommandFile : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = ::LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  std::string Resource(LPCWSTR type, LPCWSTR name, WORD language) const {
    HRSRC found = ::FindResourceExW(module_, type, name, language);
    if (found == nullptr) return {};
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(module_, found)));
    return std::string(data, ::SizeofResource(module_, found));
  }

  std::wstring path_ = CommandPath();
  HMODULE module_ = nullptr;
};

TEST_F(CommandFile, VersionBlockNamesTheCommandAndTheProjectVersionInChinese) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path_.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>((GORVANE_VERSION_MAJOR << 16) | GORVANE_VERSION_MINOR));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>((GORVANE_VERSION_PATCH << 16) | GORVANE_VERSION_TWEAK));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  auto value = [&](const wchar_t* name) -> std::wstring {
    wchar_t* text = nullptr;
    UINT chars = 0;
    std::wstring key = std::wstring(L"\\StringFileInfo\\080403a8\\") + name;
    if (!::VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &chars)) return L"<none>";
    return text;
  };
  const std::string version = GORVANE_VERSION_TEXT;
  EXPECT_EQ(value(L"FileVersion"), std::wstring(version.begin(), version.end()));
  EXPECT_EQ(value(L"ProductVersion"), std::wstring(version.begin(), version.end()));
  EXPECT_EQ(value(L"InternalName"), L"gorvane.exe");
  EXPECT_EQ(value(L"OriginalFilename"), L"gorvane.exe");
  EXPECT_EQ(value(L"FileDescription"), L"C/C++ 源代码注释删除命令");
  EXPECT_EQ(value(L"ProductName"), L"Gorvane 注释删除");
  EXPECT_EQ(value(L"CompanyName"), L"Gorvane 开发组");
}

TEST_F(CommandFile, ManifestAsksForNoElevationAndLongPathsOnEveryTestedWindows) {
  std::string manifest = Resource(kManifest, MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_FALSE(manifest.empty());
  for (const char* part : {R"(level="asInvoker")", R"(uiAccess="false")",
                           R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true<)",
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

// Named, as a callback must be __stdcall on 32-bit Windows.
BOOL CALLBACK NoteFound(HMODULE, LPCWSTR, LPWSTR, LONG_PTR found) {
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

TEST_F(CommandFile, CarriesTheProductIconAndNoStringTable) {
  std::string group = Resource(kIconGroup, MAKEINTRESOURCEW(1), MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
  ASSERT_GE(group.size(), 6u);
  EXPECT_EQ(group[4], 9) << "images in the icon";
  // The command's texts come from its catalogue; a table would only weigh.
  bool strings = false;
  ::EnumResourceNamesW(module_, kStrings, NoteFound, reinterpret_cast<LONG_PTR>(&strings));
  EXPECT_FALSE(strings);
}

}  // namespace
}  // namespace gorvane

// Checks the built program file itself: its header, and every resource the Windows
// program carries. The product is the i686 Gorvane.exe, which this machine cannot run,
// so it is read as data.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gorvane_version.h"
#include "winfw/modal_script.h"

namespace gorvane {
namespace {

using testing::Gbk;

const WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);  // 2052

// Tests run under Wine, where the host's root is drive Z:.
std::string ProductPath() {
  std::string path = GORVANE_EXE;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  return path;
}

class ProductFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ProductPath();
    module_ = ::LoadLibraryExA(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << path_;
  }
  void TearDown() override {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  // The bytes of one resource in one language; empty when there is none.
  std::string Resource(LPCSTR type, LPCSTR name, WORD language) const {
    HRSRC found = ::FindResourceExA(module_, type, name, language);
    if (found == nullptr) return {};
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(module_, found)));
    return std::string(data, ::SizeofResource(module_, found));
  }

  std::string path_;
  HMODULE module_ = nullptr;
};

// ---- PE header and imports ----

std::string ReadAll(const std::string& path) {
  std::ifstream in(path.substr(path.rfind("Z:", 0) == 0 ? 2 : 0), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

template <class T>
T At(const std::string& bytes, std::size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST_F(ProductFile, IsAWindowsGuiProgramForItsMachineThatImportsOnlySystemLibraries) {
  std::string file = ReadAll(path_);
  ASSERT_EQ(file.substr(0, 2), "MZ");
  auto pe = At<std::uint32_t>(file, 0x3C);
  ASSERT_EQ(file.substr(pe, 4), std::string("PE\0\0", 4));
  auto header = At<IMAGE_FILE_HEADER>(file, pe + 4);
  std::size_t optional = pe + 4 + sizeof(IMAGE_FILE_HEADER);
  auto magic = At<WORD>(file, optional);
  if (std::string(GORVANE_EXE_MACHINE) == "i386") {
    EXPECT_EQ(header.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  } else {
    EXPECT_EQ(header.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  }
  bool pe32 = magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC;
  WORD subsystem = pe32 ? At<IMAGE_OPTIONAL_HEADER32>(file, optional).Subsystem
                        : At<IMAGE_OPTIONAL_HEADER64>(file, optional).Subsystem;
  EXPECT_EQ(subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  IMAGE_DATA_DIRECTORY imports = pe32 ? At<IMAGE_OPTIONAL_HEADER32>(file, optional).DataDirectory[1]
                                      : At<IMAGE_OPTIONAL_HEADER64>(file, optional).DataDirectory[1];
  std::size_t sections = optional + header.SizeOfOptionalHeader;
  auto file_offset = [&](DWORD rva) -> std::size_t {
    for (WORD i = 0; i < header.NumberOfSections; ++i) {
      auto s = At<IMAGE_SECTION_HEADER>(file, sections + i * sizeof(IMAGE_SECTION_HEADER));
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return 0;
  };
  // Linked statically: nothing of the compiler's run-time is needed beside the program.
  // NTDLL.DLL gives a file's number without the volume query that GetFileInformationByHandle
  // makes for every file.
  const std::set<std::string> system = {"ADVAPI32.DLL", "COMCTL32.DLL", "GDI32.DLL",   "KERNEL32.DLL", "MSVCRT.DLL",
                                        "NTDLL.DLL",    "OLE32.DLL",    "SHELL32.DLL", "USER32.DLL"};
  std::size_t at = file_offset(imports.VirtualAddress);
  ASSERT_NE(at, 0u);
  int count = 0;
  for (;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    auto d = At<IMAGE_IMPORT_DESCRIPTOR>(file, at);
    if (d.Name == 0) break;
    std::string name = file.c_str() + file_offset(d.Name);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(system.count(name) == 1 || name.rfind("API-MS-WIN-", 0) == 0) << name;
    ++count;
  }
  EXPECT_GT(count, 0);
}

// ---- version block ----

std::string VersionString(const std::vector<char>& block, const char* name) {
  char* value = nullptr;
  UINT size = 0;
  std::string key = std::string("\\StringFileInfo\\080403a8\\") + name;
  if (!::VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &size)) return "<none>";
  return value;
}

TEST_F(ProductFile, CarriesTheProjectVersionInAChineseStringBlock) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeA(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(::GetFileVersionInfoA(path_.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  const DWORD high = (GORVANE_VERSION_MAJOR << 16) | GORVANE_VERSION_MINOR;
  const DWORD low = (GORVANE_VERSION_PATCH << 16) | GORVANE_VERSION_TWEAK;
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
  EXPECT_EQ(fixed->dwFileDateMS | fixed->dwFileDateLS, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(
      ::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 936);

  EXPECT_EQ(VersionString(block, "FileVersion"), GORVANE_VERSION_TEXT);
  EXPECT_EQ(VersionString(block, "ProductVersion"), GORVANE_VERSION_TEXT);
  EXPECT_EQ(VersionString(block, "InternalName"), "Gorvane.exe");
  EXPECT_EQ(VersionString(block, "OriginalFilename"), "Gorvane.exe");
  EXPECT_EQ(VersionString(block, "CompanyName"), Gbk("Gorvane 开发组"));
  EXPECT_EQ(VersionString(block, "FileDescription"), Gbk("C/C++ 源代码注释删除工具"));
  EXPECT_EQ(VersionString(block, "ProductName"), Gbk("Gorvane 注释删除"));
  EXPECT_EQ(VersionString(block, "LegalCopyright"), Gbk("版权所有 (C) 2026 Gorvane 开发组"));
}

// ---- manifest ----

TEST_F(ProductFile, ManifestAsksForNoElevationAndClassicControls) {
  std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEA(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find(R"(level="asInvoker")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
  EXPECT_EQ(manifest.find("dependency"), std::string::npos);
}

// ---- icon ----

#pragma pack(push, 1)
struct GroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ProductFile, IconGroup128HoldsNineUncompressedImagesOfACOnTransparentGround) {
  std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(128), kChinesePrc);
  ASSERT_GE(group.size(), 6u);
  ASSERT_EQ(At<WORD>(group, 4), 9);
  const int sizes[] = {48, 32, 16}, depths[] = {4, 8, 24};
  for (int i = 0; i < 9; ++i) {
    int size = sizes[i % 3], bits = depths[i / 3];
    SCOPED_TRACE(std::to_string(size) + "px " + std::to_string(bits) + "bpp");
    auto entry = At<GroupEntry>(group, 6 + i * sizeof(GroupEntry));
    EXPECT_EQ(entry.width, size);
    EXPECT_EQ(entry.height, size);
    EXPECT_EQ(entry.bits, bits);
    std::string image = Resource(RT_ICON, MAKEINTRESOURCEA(entry.id), kChinesePrc);
    auto info = At<BITMAPINFOHEADER>(image, 0);
    ASSERT_EQ(info.biSize, 40u);  // a bitmap, not a PNG
    EXPECT_EQ(info.biWidth, size);
    EXPECT_EQ(info.biHeight, 2 * size);  // colour and mask
    EXPECT_EQ(info.biBitCount, bits);
    EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));

    // The mask: the corner is transparent, and some pixels are ink.
    std::size_t palette = bits <= 8 ? (std::size_t{1} << bits) * 4 : 0;
    std::size_t colour_row = ((size * bits + 31) / 32) * 4, mask_row = ((size + 31) / 32) * 4;
    std::size_t mask = 40 + palette + colour_row * size;
    ASSERT_EQ(image.size(), mask + mask_row * size);
    EXPECT_EQ(static_cast<unsigned char>(image[mask]) & 0x80, 0x80);
    int ink = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        ink += (static_cast<unsigned char>(image[mask + y * mask_row + x / 8]) & (0x80 >> (x % 8))) == 0;
    EXPECT_GT(ink, size * size / 10);
    EXPECT_LT(ink, size * size / 2);
  }
}

// ---- string table ----

TEST_F(ProductFile, StringTableHoldsTheProductTextsInChinese) {
  struct Row {
    unsigned id;
    const char* text;
  } rows[] = {
#define GV_STRING(id, text) {id, text},
#include "errors/strings.inc"
#undef GV_STRING
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    char text[512] = {};
    int n = ::LoadStringA(module_, row.id, text, sizeof text);
    EXPECT_EQ(std::string(text, n > 0 ? n : 0), Gbk(row.text));
    EXPECT_FALSE(Resource(RT_STRING, MAKEINTRESOURCEA(row.id / 16 + 1), kChinesePrc).empty());
  }
  char title[16];
  EXPECT_EQ(::LoadStringA(module_, 0xE000, title, sizeof title), 0) << "the name comes from the file";
}

// ---- dialog templates ----

// Reads an extended dialog template.
class TemplateReader {
 public:
  explicit TemplateReader(std::string bytes) : bytes_(std::move(bytes)) {}
  template <class T>
  T Next() {
    T value = At<T>(bytes_, at_);
    at_ += sizeof(T);
    return value;
  }
  void Align() { at_ = (at_ + 3) & ~std::size_t{3}; }
  // A name or number field: the number, or 0 with the text in `text`.
  WORD NameOrNumber(std::string* text) {
    WORD first = At<WORD>(bytes_, at_);
    if (first == 0xFFFF) {
      at_ += 2;
      return Next<WORD>();
    }
    *text = Text();
    return 0;
  }
  // A zero-terminated UTF-16 text, as code page 936 bytes.
  std::string Text() {
    std::wstring wide;
    for (wchar_t c; (c = static_cast<wchar_t>(Next<WORD>())) != 0;) wide += c;
    std::string out(wide.size() * 2, '\0');
    int n = ::WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                  static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? n : 0);
    return out;
  }
  bool empty() const { return bytes_.empty(); }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

struct Item {
  int id;
  WORD cls;  // 0x80 button, 0x82 static
  const char* text;
  short x, y, cx, cy;
  DWORD style;
};

struct Template {
  int id;
  DWORD style, ex_style;
  short cx, cy;
  const char* caption;
  WORD points, weight;
  std::vector<Item> items;
};

void ExpectTemplate(TemplateReader t, const Template& want) {
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.Next<WORD>(), 1);
  EXPECT_EQ(t.Next<WORD>(), 0xFFFF);
  EXPECT_EQ(t.Next<DWORD>(), 0u);  // help id
  EXPECT_EQ(t.Next<DWORD>(), want.ex_style);
  EXPECT_EQ(t.Next<DWORD>(), want.style);
  WORD count = t.Next<WORD>();
  ASSERT_EQ(count, want.items.size());
  EXPECT_EQ(t.Next<short>(), 0);
  EXPECT_EQ(t.Next<short>(), 0);
  EXPECT_EQ(t.Next<short>(), want.cx);
  EXPECT_EQ(t.Next<short>(), want.cy);
  std::string name;
  EXPECT_EQ(t.NameOrNumber(&name), 0);  // no menu
  EXPECT_EQ(name, "");
  EXPECT_EQ(t.NameOrNumber(&name), 0);  // no window class
  EXPECT_EQ(name, "");
  EXPECT_EQ(t.Text(), want.caption);
  EXPECT_EQ(t.Next<WORD>(), want.points);
  EXPECT_EQ(t.Next<WORD>(), want.weight);
  EXPECT_EQ(t.Next<BYTE>(), 0);  // not italic
  EXPECT_EQ(t.Next<BYTE>(), 1);  // DEFAULT_CHARSET
  EXPECT_EQ(t.Text(), "MS Shell Dlg");
  for (const Item& item : want.items) {
    SCOPED_TRACE(item.id);
    t.Align();
    EXPECT_EQ(t.Next<DWORD>(), 0u);  // help id
    EXPECT_EQ(t.Next<DWORD>(), 0u);  // extended style
    EXPECT_EQ(t.Next<DWORD>(), item.style);
    EXPECT_EQ(t.Next<short>(), item.x);
    EXPECT_EQ(t.Next<short>(), item.y);
    EXPECT_EQ(t.Next<short>(), item.cx);
    EXPECT_EQ(t.Next<short>(), item.cy);
    EXPECT_EQ(t.Next<DWORD>(), static_cast<DWORD>(item.id));
    EXPECT_EQ(t.NameOrNumber(&name), item.cls);
    EXPECT_EQ(t.NameOrNumber(&name), 0);
    EXPECT_EQ(name, Gbk(item.text));
    EXPECT_EQ(t.Next<WORD>(), 0);  // no creation data
  }
}

TEST_F(ProductFile, DialogTemplatesAreExactlyAsDesigned) {
  // One row a control, as the templates read.
  // clang-format off
  const Template main_dialog{
      102, 0x90C000C8, 0x00040000, 319, 176, "Gorvane", 9, 0,
      {
          {1002, 0x80, "打开", 64, 145, 50, 14, 0x50010000},
          {1007, 0x80, "包括 *.H 和 *.HPP 文件", 16, 50, 89, 10, 0x50010003},
          {1008, 0x80, "删除 *.RAR 和 *.BAK 文件", 16, 65, 97, 10, 0x50010003},
          {1012, 0x80, "删除块注释", 16, 80, 50, 10, 0x50010003},
          {1009, 0x80, "删除空行", 16, 95, 43, 10, 0x50010003},
          {1010, 0x80, "删除多空格和制表符", 16, 110, 78, 10, 0x50010003},
          {1011, 0x80, "不换行", 16, 125, 37, 10, 0x50010003},
          {1003, 0x80, "处理", 128, 145, 50, 14, 0x40010000},
          {2, 0x80, "退出", 192, 145, 50, 14, 0x50010000},
          {1000, 0x82, "C 程序源代码注释删除", 71, 8, 134, 20, 0x50020201},
          {1001, 0x82, "请先打开操作文件夹，默认包含子目录，对 *.C 和 *.CPP 文件操作，删除行注释。", 14, 28, 298, 16,
           0x50020200},
          {1006, 0x82, "静态", 207, 10, 105, 16, 0x50020200},
      }};
  const Template confirm_dialog{
      129, 0x800000C8, 0x00020100, 250, 78, "", 8, 400,
      {
          {1, 0x80, "确定", 52, 50, 50, 14, 0x50010001},
          {2, 0x80, "取消", 138, 50, 50, 14, 0x50010000},
          {1004, 0x82, "注意: 此操作将不可恢复,请先确认以下文件夹是否正确。", 24, 12, 200, 8, 0x50020000},
          {1005, 0x82, "静态", 32, 24, 208, 16, 0x50020200},
      }};
  // clang-format on
  for (const Template* t : {&main_dialog, &confirm_dialog}) {
    SCOPED_TRACE(t->id);
    ExpectTemplate(TemplateReader(Resource(RT_DIALOG, MAKEINTRESOURCEA(t->id), kChinesePrc)), *t);
  }
}

}  // namespace
}  // namespace gorvane

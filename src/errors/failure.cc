#include "errors/failure.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "errors/string_table.h"

namespace gorvane {
namespace {

constexpr unsigned kUnnamedFile = 61446;
constexpr int kLastCause = CFileException::endOfFile;

// Copies `text` into the caller's buffer, cut to fit and zero-terminated.
void CopyCut(const char* text, std::size_t length, char* buffer, std::size_t size) {
  if (size == 0) return;
  std::size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

}  // namespace

std::string CException::Text() const {
  std::string text(256, '\0');
  for (;;) {
    if (!GetErrorMessage(text.data(), text.size())) return {};
    std::size_t n = std::strlen(text.c_str());
    if (n + 1 < text.size()) {
      text.resize(n);
      return text;
    }
    text.assign(text.size() * 2, '\0');
  }
}

bool CSimpleException::GetErrorMessage(char* buffer, std::size_t size) const {
  const char* text = string_id_ == 0 ? "" : ReservedProductString(string_id_);
  CopyCut(text, std::strlen(text), buffer, size);
  return text[0] != '\0';
}

bool CFileException::GetErrorMessage(char* buffer, std::size_t size) const {
  int cause = m_cause >= 0 && m_cause <= kLastCause ? m_cause : genericException;
  std::string name = m_strFileName.empty() ? LoadProductString(kUnnamedFile) : m_strFileName;
  std::string text = FormatMessage1(FileFailurePattern(cause, m_lOsError), name);
  CopyCut(text.data(), text.size(), buffer, size);
  return true;
}

bool COleException::GetErrorMessage(char* buffer, std::size_t size) const {
  std::string text = SystemMessage(m_sc);
  CopyCut(text.data(), text.size(), buffer, size);
  return !text.empty();
}

void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowInvalidArgException() { throw CInvalidArgException(); }
void AfxThrowNotSupportedException() { throw CNotSupportedException(); }
void AfxThrowResourceException() { throw CResourceException(); }
void AfxThrowUserException() { throw CUserException(); }

void AfxThrowFileException(int cause, long os_error, const std::string& file_name) {
  throw CFileException(cause, os_error, file_name);
}

void AfxThrowOleException(long sc) {
  if (static_cast<unsigned long>(sc) == 0x8007000EUL) AfxThrowMemoryException();
  throw COleException(sc);
}

namespace {

struct CodeCause {
  long code;
  int cause;
};

constexpr CodeCause kWin32Causes[] = {
    {0, 0},    {2, 2},    {6, 2},   {18, 2},  {107, 2},  {3, 3},    {15, 3},  {17, 3},   {34, 3},   {52, 3},
    {53, 3},   {55, 3},   {67, 3},  {70, 3},  {85, 3},   {111, 3},  {123, 3}, {124, 3},  {125, 3},  {144, 3},
    {154, 3},  {161, 3},  {206, 3}, {208, 3}, {267, 3},  {4, 4},    {36, 4},  {68, 4},   {113, 4},  {5, 5},
    {12, 5},   {19, 5},   {29, 5},  {54, 5},  {58, 5},   {64, 5},   {65, 5},  {71, 5},   {80, 5},   {82, 5},
    {86, 5},   {170, 5},  {183, 5}, {999, 5}, {11, 6},   {26, 6},   {60, 6},  {66, 6},   {114, 6},  {182, 6},
    {191, 6},  {193, 6},  {16, 7},  {145, 7}, {62, 8},   {24, 9},   {25, 9},  {27, 9},   {30, 9},   {131, 9},
    {132, 9},  {20, 10},  {21, 10}, {22, 10}, {23, 10},  {57, 10},  {59, 10}, {88, 10},  {117, 10}, {995, 10},
    {996, 10}, {997, 10}, {32, 11}, {33, 12}, {108, 12}, {167, 12}, {39, 13}, {112, 13}, {38, 14},
};

constexpr CodeCause kErrnoCauses[] =
    {
        {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},
        {ENFILE, 4},  {EACCES, 5},  {EPERM, 5},        {EROFS, 5},   {EBADF, 6},
        {ESPIPE, 9},  {EIO, 10},    {EWOULDBLOCK, 11}, {EAGAIN, 11},  // a lock that another process holds
        {ENOSPC, 13},
#ifdef EDQUOT
        {EDQUOT, 13},
#endif
};

template <std::size_t N>
int Lookup(const CodeCause (&table)[N], long code) {
  for (const CodeCause& entry : table)
    if (entry.code == code) return entry.cause;
  return CFileException::genericException;
}

}  // namespace

int CauseFromWin32Error(long code) { return Lookup(kWin32Causes, code); }
int CauseFromErrno(int code) { return Lookup(kErrnoCauses, code); }

}  // namespace gorvane

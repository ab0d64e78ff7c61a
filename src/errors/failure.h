// The failure kinds every Gorvane operation raises. They are thrown by value and
// caught as `const CException&`; no kind allocates to be raised except for the
// file name a CFileException carries.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace gorvane {

class CException : public std::exception {
 public:
  // Writes the failure's text (cut to fit, zero-terminated) and tells whether it has one.
  virtual bool GetErrorMessage(char* buffer, std::size_t size) const = 0;
  // The whole text, or "" when the failure has none.
  std::string Text() const;
  const char* what() const noexcept override { return "gorvane failure"; }
};

class CSimpleException : public CException {
 public:
  explicit CSimpleException(unsigned string_id) : string_id_(string_id) {}
  bool GetErrorMessage(char* buffer, std::size_t size) const override;
  unsigned string_id() const { return string_id_; }

 private:
  unsigned string_id_;  // 0: the kind has no text (a quiet abort)
};

class CMemoryException : public CSimpleException {
 public:
  CMemoryException() : CSimpleException(61475) {}
};
class CInvalidArgException : public CSimpleException {
 public:
  CInvalidArgException() : CSimpleException(61477) {}
};
class CNotSupportedException : public CSimpleException {
 public:
  CNotSupportedException() : CSimpleException(61473) {}
};
class CResourceException : public CSimpleException {
 public:
  CResourceException() : CSimpleException(61474) {}
};
// A quiet abort: never reported.
class CUserException : public CSimpleException {
 public:
  CUserException() : CSimpleException(0) {}
};

class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  CFileException(int cause, long os_error, std::string file_name)
      : m_cause(cause), m_lOsError(os_error), m_strFileName(std::move(file_name)) {}
  bool GetErrorMessage(char* buffer, std::size_t size) const override;

  int m_cause;
  long m_lOsError;  // the system's own code; -1 where there is none
  std::string m_strFileName;
};

class COleException : public CException {
 public:
  explicit COleException(long sc) : m_sc(sc) {}
  bool GetErrorMessage(char* buffer, std::size_t size) const override;
  long m_sc;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, long os_error, const std::string& file_name);
// E_OUTOFMEMORY raises the memory failure; any other status a COleException.
[[noreturn]] void AfxThrowOleException(long sc);

// Cause for a Win32 system error code (the published table); 1 for unlisted codes.
int CauseFromWin32Error(long code);
// Cause for a POSIX errno value; 1 for anything without a nearer cause.
int CauseFromErrno(int code);

}  // namespace gorvane

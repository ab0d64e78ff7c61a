#include "errors/failure_text.h"

#include <new>

#include "errors/failure.h"

namespace gorvane {

std::string FailureText(const std::exception_ptr& failure, const std::string& path) {
  try {
    std::rethrow_exception(failure);
  } catch (const CException& e) {
    return e.Text();
  } catch (const std::bad_alloc&) {
    return CMemoryException().Text();
  } catch (...) {
    return CFileException(CFileException::genericException, -1, path).Text();
  }
}

}  // namespace gorvane

#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <cerrno>
#include <system_error>
#endif

namespace proxysort {

#ifdef _WIN32

std::string lastSystemError() {
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (size == 0) return "Windows error " + std::to_string(code);
  std::wstring reason(text, size);
  LocalFree(text);
  // The text ends with a line end, which the message adds itself.
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L' ')) {
    reason.pop_back();
  }
  return narrowed(reason);
}

std::string memoryRefused() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return lastSystemError();
}

#else

std::string lastSystemError() { return std::generic_category().message(errno); }

std::string memoryRefused() { return std::generic_category().message(ENOMEM); }

#endif

}  // namespace proxysort

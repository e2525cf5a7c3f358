#include "app/console.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace proxysort {

namespace {

#ifdef _WIN32
constexpr const wchar_t* kTitle = L"proxysort";

// A windowless tool has no standard error unless its starter gave it one.
bool standardErrorLeadsNowhere() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  return error == nullptr || error == INVALID_HANDLE_VALUE;
}

std::wstring widened(const std::string& text) {
  const int size = MultiByteToWideChar(
      CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

void showInBox(const std::string& text) {
  MessageBoxW(nullptr, widened(text).c_str(), kTitle, MB_OK | MB_ICONERROR);
}
#endif

}  // namespace

void showMessage(const std::string& text) {
#ifdef _WIN32
  if (standardErrorLeadsNowhere()) {
    showInBox(text);
    return;
  }
#endif
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace proxysort

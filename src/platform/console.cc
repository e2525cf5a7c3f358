#include "platform/console.h"

#include <algorithm>
#include <cstdio>

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#endif

namespace proxysort {

namespace {

#ifdef _WIN32
constexpr const wchar_t* kTitle = L"proxysort";

// A windowless tool has no standard streams unless its starter gave it
// some.
bool leadsNowhere(HANDLE stream) {
  return stream == nullptr || stream == INVALID_HANDLE_VALUE;
}

void showInBox(const std::string& text, Notice notice) {
  const UINT icon =
      notice == Notice::kFailure ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(nullptr, widened(text).c_str(), kTitle, MB_OK | icon);
}

// Double-clicked, or given dropped files, the console program gets a
// console of its own that closes as it ends: the text would flash past
// unread. A console shared with a shell lists the shell too.
bool consoleIsItsOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

// A console shows UTF-16 text as it is, whatever its code page.
bool writeToConsole(HANDLE stream, const std::string& text) {
  DWORD mode;
  if (!GetConsoleMode(stream, &mode)) return false;
  const std::wstring wide = widened(text);
  DWORD written;
  return WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()),
                       &written, nullptr);
}
#endif

bool writeToFile(const std::string& text, std::FILE* file) {
  const bool put = std::fputs(text.c_str(), file) >= 0;
  return std::fflush(file) == 0 && put;
}

// How long the progress line shown last was, to blank what a shorter one
// leaves.
std::size_t progressWidth = 0;

}  // namespace

bool progressShown() {
#ifdef _WIN32
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

int terminalColumns() {
#ifdef _WIN32
  // The console wraps at the width of its buffer, not of its window.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return 0;
  }
  return std::max<int>(info.dwSize.X, 0);
#else
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
#endif
}

void showProgress(const std::string& line, std::size_t room) {
  const std::string shown = line.substr(0, room);
  std::string text = "\r" + shown;
  // A line shown before a narrowing may pass the room now: blanks over it
  // would wrap.
  const std::size_t blankTo = std::min(progressWidth, room);
  if (shown.size() < blankTo) text.append(blankTo - shown.size(), ' ');
  if (shown.empty()) text += '\r';
  progressWidth = shown.size();
#ifdef _WIN32
  writeToConsole(GetStdHandle(STD_ERROR_HANDLE), text);
#else
  writeToFile(text, stderr);
#endif
}

bool showText(const std::string& text, Notice notice) {
  std::FILE* const file = notice == Notice::kOutput ? stdout : stderr;
#ifdef _WIN32
  const HANDLE stream = GetStdHandle(
      notice == Notice::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (leadsNowhere(stream)) {
    showInBox(text, notice);
    return true;
  }
  const bool shown = writeToConsole(stream, text) || writeToFile(text, file);
  if (consoleIsItsOwn()) showInBox(text, notice);
  return shown;
#else
  return writeToFile(text, file);
#endif
}

}  // namespace proxysort

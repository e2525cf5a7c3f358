#ifndef PROXYSORT_APP_CONSOLE_H_
#define PROXYSORT_APP_CONSOLE_H_

#include <string>

namespace proxysort {

// What a text shown to the user is.
enum class Notice {
  kOutput,   // asked for (help, version): standard output
  kSummary,  // a report of a run that did its job: standard error
  kFailure,  // what went wrong: standard error
};

// Shows `text` (UTF-8, lines ended by "\n") on the stream of its kind, in
// one write. A Windows tool whose stream leads nowhere (started from the
// file manager) shows it in a message box instead, and returns once the
// box is closed.
void showText(const std::string& text, Notice notice);

}  // namespace proxysort

#endif  // PROXYSORT_APP_CONSOLE_H_

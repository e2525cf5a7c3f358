#ifndef PROXYSORT_PLATFORM_CONSOLE_H_
#define PROXYSORT_PLATFORM_CONSOLE_H_

#include <cstddef>
#include <string>

namespace proxysort {

// What a text shown to the user is.
enum class Notice {
  kOutput,   // asked for (help, version): standard output
  kSummary,  // a report of a run that did its job: standard error
  kFailure,  // what went wrong: standard error
};

// Shows `text` (UTF-8, lines ended by "\n") on the stream of its kind, in
// one write: to a console as wide text, to a file or pipe as UTF-8. On
// Windows, where the stream leads nowhere (the windowless program started
// from the file manager) it shows in a message box instead, and where the
// console is the program's own (the console program double-clicked) in a
// box as well; it returns once the box is closed. Returns false when the
// stream refused the text; lastSystemError then says why.
bool showText(const std::string& text, Notice notice);

// True when standard error is a terminal (on Windows, a console) that a
// line of progress may be shown on and rewritten.
bool progressShown();

// How many columns wide the terminal (on Windows, the console) on standard
// error is, read anew each time, so a resize shows; 0 where standard error
// is none or the width is not told.
int terminalColumns();

// Shows `line` (ASCII, no line end) on standard error in place of the line
// shown before, with blanks over what that one left past it: none of it
// past `room` characters, so on a terminal `room` + 1 columns wide nothing
// wraps. A longer `line` is cut to `room`; an empty one clears the line.
// Only where progressShown(); a refusal is ignored, as the line is only a
// courtesy.
void showProgress(const std::string& line, std::size_t room);

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_CONSOLE_H_

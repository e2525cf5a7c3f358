#ifndef PROXYSORT_APP_CONSOLE_H_
#define PROXYSORT_APP_CONSOLE_H_

#include <string>

namespace proxysort {

// Shows `text`, lines ended by "\n", to whoever started the tool: on
// standard error, in one write. A Windows tool started without a console or
// a redirection (from the file manager) shows it in a message box instead,
// and returns once the box is closed.
void showMessage(const std::string& text);

}  // namespace proxysort

#endif  // PROXYSORT_APP_CONSOLE_H_

#ifndef PROXYSORT_PLATFORM_OPEN_FILES_H_
#define PROXYSORT_PLATFORM_OPEN_FILES_H_

namespace proxysort {

// Raises the process's limit of open files (sockets included) as far as
// the system lets it, and returns the limit then; where there is no such
// limit (Windows), a number beyond any run's need. Never fails: a limit
// that cannot be raised is returned as it is.
int raiseOpenFileLimit();

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_OPEN_FILES_H_

#ifndef PROXYSORT_PLATFORM_SYSTEM_ERROR_H_
#define PROXYSORT_PLATFORM_SYSTEM_ERROR_H_

#include <string>

namespace proxysort {

// The system's own words, in UTF-8, for why its last failed call failed:
// errno's text on POSIX ("No such file or directory"), and on Windows the
// text of GetLastError's code, in the system's language.
std::string lastSystemError();

// The system's own words for memory refused ("Cannot allocate memory"), for
// a refusal that left no reason of its own behind.
std::string memoryRefused();

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_SYSTEM_ERROR_H_

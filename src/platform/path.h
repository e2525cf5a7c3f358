#ifndef PROXYSORT_PLATFORM_PATH_H_
#define PROXYSORT_PLATFORM_PATH_H_

#include <string_view>

namespace proxysort {

// The bytes that end a file name's folder part: its last one does. Windows
// takes "\" and a drive's ":" as well as "/".
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\:";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_PATH_H_

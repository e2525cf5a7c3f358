#ifndef PROXYSORT_PLATFORM_MANUAL_H_
#define PROXYSORT_PLATFORM_MANUAL_H_

namespace proxysort {

// Where the help sends a user for the whole manual: the manual page where
// there is one, the README that the Windows zip holds beside the programs.
#ifdef _WIN32
inline constexpr const char* kManual = "README.txt, beside proxysort.exe,";
#else
inline constexpr const char* kManual = "'man proxysort'";
#endif

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_MANUAL_H_

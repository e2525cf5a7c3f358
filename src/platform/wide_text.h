#ifndef PROXYSORT_PLATFORM_WIDE_TEXT_H_
#define PROXYSORT_PLATFORM_WIDE_TEXT_H_

// Windows speaks UTF-16 in its "W" calls; the tool keeps text in UTF-8.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace proxysort {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring widened(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string narrowed(std::wstring_view text);

}  // namespace proxysort

#endif  // _WIN32

#endif  // PROXYSORT_PLATFORM_WIDE_TEXT_H_

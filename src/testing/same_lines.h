#ifndef PROXYSORT_TESTING_SAME_LINES_H_
#define PROXYSORT_TESTING_SAME_LINES_H_

// Compares two long texts line by line. GoogleTest's own diff of two
// strings of 100,000 lines grows past any memory; this says in a moment
// how many lines each has and where they first differ.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace proxysort {

inline ::testing::AssertionResult sameLines(std::string_view actual,
                                            std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t line = 1;
  std::size_t at = 0;
  for (;
       at < actual.size() && at < expected.size() && actual[at] == expected[at];
       ++at) {
    if (actual[at] == '\n') ++line;
  }
  auto lineAt = [at](std::string_view text) {
    const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start =
        begin == std::string_view::npos || at == 0 ? 0 : begin + 1;
    return std::string(text.substr(start, text.find('\n', start) - start));
  };
  auto count = [](std::string_view text) {
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n';
    return lines;
  };
  return ::testing::AssertionFailure()
         << count(actual) << " lines, expected " << count(expected)
         << "; first difference on line " << line << ": \"" << lineAt(actual)
         << "\", expected \"" << lineAt(expected) << "\"";
}

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_SAME_LINES_H_

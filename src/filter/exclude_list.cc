#include "filter/exclude_list.h"

#include <cstdint>

namespace proxysort {

namespace {

// The scans below are loops of their own: find_first_of and
// find_first_not_of ask memchr about each byte of the text in turn, which
// made reading a list of 10,000 ranges cost more than looking up a hundred
// thousand addresses in it.

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// `line` up to its comment, if any.
std::string_view beforeComment(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != '#' && line[end] != ';') ++end;
  return line.substr(0, end);
}

// A decimal number of 1 or more digits, at most `most`; leading zeros
// allowed, however many.
bool readNumber(std::string_view text, std::uint32_t most,
                std::uint32_t* value) {
  if (text.empty()) return false;
  std::uint32_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
    if (n > most) return false;
  }
  *value = n;
  return true;
}

bool readAddress(std::string_view text, std::uint32_t* address) {
  std::uint32_t value = 0;
  for (int field = 0; field < 4; ++field) {
    const std::size_t dot = field < 3 ? text.find('.') : text.size();
    std::uint32_t n = 0;
    if (dot == std::string_view::npos ||
        !readNumber(text.substr(0, dot), 255, &n)) {
      return false;
    }
    value = value << 8 | n;
    text.remove_prefix(field < 3 ? dot + 1 : dot);
  }
  *address = value;
  return true;
}

// One entry: an address, or an address and a prefix length.
bool readEntry(std::string_view entry, RangeTable* table) {
  const std::size_t slash = entry.find('/');
  std::uint32_t address = 0;
  if (!readAddress(trimmed(entry.substr(0, slash)), &address)) return false;
  std::uint32_t bits = 32;
  if (slash != std::string_view::npos &&
      !readNumber(trimmed(entry.substr(slash + 1)), 32, &bits)) {
    return false;
  }
  table->addPrefix(address, static_cast<int>(bits), 1);
  return true;
}

// Longest part of a line that a message quotes.
constexpr std::size_t kQuotedBytes = 60;

// `line` as a message may quote it: cut short, its control and non-ASCII
// bytes (which may not be text at all) shown as '?'.
std::string quotable(std::string_view line) {
  std::string text(line.substr(0, kQuotedBytes));
  for (char& c : text) {
    if (c < ' ' || c > '~') c = '?';
  }
  return line.size() > kQuotedBytes ? text + "..." : text;
}

}  // namespace

bool readExcludeList(std::string_view text, RangeTable* table,
                     std::string* err) {
  // A UTF-8 byte order mark, which Windows editors put first, is no entry.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const std::string_view entry = trimmed(beforeComment(line));
    if (entry.empty() || readEntry(entry, table)) continue;
    *err = std::to_string(number) + ": '" + quotable(trimmed(line)) +
           "' is not an address or a range";
    return false;
  }
  return true;
}

}  // namespace proxysort

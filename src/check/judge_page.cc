#include "check/judge_page.h"

#include <cstddef>
#include <iterator>

namespace proxysort {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// ASCII only: a page's bytes are not text of any locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isWordChar(char c) {
  return isLetter(c) || isDigit(c) || c == '-' || c == '_';
}

bool isBlankOrQuote(char c) {
  return c == ' ' || c == '\t' || c == '"' || c == '\'';
}

// Digits and dots around an address make it part of a longer one.
bool extendsAddress(char c) { return isDigit(c) || c == '.'; }

// Whether the address that ends before `at` runs on there: a digit, or a
// dot and a digit; a full stop ends it ("Your IP: 1.2.3.4.").
bool runsOn(std::string_view page, std::size_t at) {
  if (at >= page.size()) return false;
  if (isDigit(page[at])) return true;
  return page[at] == '.' && at + 1 < page.size() && isDigit(page[at + 1]);
}

// A name's letter as the lists spell it: lower case, '-' for '_'.
char folded(char c) {
  if (c == '_') return '-';
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// Whether `word`, folded, is `name` (lower case, with '-').
bool sameName(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (folded(word[i]) != name[i]) return false;
  }
  return true;
}

// Server variables put "HTTP_" before a request header's name.
std::string_view withoutHttp(std::string_view word) {
  constexpr std::string_view kPrefix = "http-";
  if (word.size() > kPrefix.size() &&
      sameName(word.substr(0, kPrefix.size()), kPrefix)) {
    return word.substr(kPrefix.size());
  }
  return word;
}

std::size_t skipBlanksAndQuotes(std::string_view page, std::size_t pos) {
  while (pos < page.size() && isBlankOrQuote(page[pos])) ++pos;
  return pos;
}

// Where the value of a name ending at `pos` starts: past blanks and quotes,
// a ':' or '=', and blanks and quotes again. kNone when no ':' or '='.
std::size_t valueStart(std::string_view page, std::size_t pos) {
  pos = skipBlanksAndQuotes(page, pos);
  if (pos == page.size() || (page[pos] != ':' && page[pos] != '=')) {
    return kNone;
  }
  return skipBlanksAndQuotes(page, pos + 1);
}

// Calls visit(name, valueStart) for each whole word of `page` followed by a
// separator, in page order, until one call returns true; returns whether
// one did.
template <typename Visit>
bool anyField(std::string_view page, Visit visit) {
  std::size_t i = 0;
  while (i < page.size()) {
    if (!isWordChar(page[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < page.size() && isWordChar(page[end])) ++end;
    const std::size_t value = valueStart(page, end);
    if (value != kNone && visit(page.substr(i, end - i), value)) return true;
    i = end;
  }
  return false;
}

// The length of the dotted IPv4 address at `pos` (four fields of one to
// three digits, none above 255) that no digit or dot follows; 0 for none.
std::size_t addressLength(std::string_view page, std::size_t pos) {
  std::size_t i = pos;
  for (int field = 0; field < 4; ++field) {
    if (field > 0) {
      if (i == page.size() || page[i] != '.') return 0;
      ++i;
    }
    int value = 0;
    std::size_t digits = 0;
    while (i < page.size() && isDigit(page[i]) && digits < 3) {
      value = value * 10 + (page[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || value > 255) return 0;
  }
  if (runsOn(page, i)) return 0;
  return i - pos;
}

// The bit of ProxyHeaders for `word`'s header; 0 for a word that names
// none.
ProxyHeaders headerBit(std::string_view word) {
  const std::string_view name = withoutHttp(word);
  for (std::size_t i = 0; i < std::size(kProxyHeaders); ++i) {
    if (sameName(name, kProxyHeaders[i])) return ProxyHeaders{1} << i;
  }
  return 0;
}

// Where an IPv4 address in IPv6 shape ("::ffff:1.2.3.4", as a server of
// both versions sees an IPv4 client) has its IPv4 part; else `pos`.
std::size_t pastMappedPrefix(std::string_view page, std::size_t pos) {
  constexpr std::string_view kMapped = "::ffff:";
  if (page.size() - pos < kMapped.size()) return pos;
  for (std::size_t i = 0; i < kMapped.size(); ++i) {
    if (folded(page[pos + i]) != kMapped[i]) return pos;
  }
  return pos + kMapped.size();
}

}  // namespace

std::string originOf(std::string_view page) {
  std::string origin;
  anyField(page, [&](std::string_view name, std::size_t value) {
    if (!sameName(name, "remote-addr") && !sameName(name, "origin")) {
      return false;
    }
    const std::size_t from = pastMappedPrefix(page, value);
    const std::size_t length = addressLength(page, from);
    if (length == 0) return false;
    origin = page.substr(from, length);
    return true;
  });
  return origin;
}

bool showsAddress(std::string_view page, std::string_view address) {
  if (address.empty()) return false;
  for (std::size_t pos = page.find(address); pos != kNone;
       pos = page.find(address, pos + 1)) {
    const std::size_t end = pos + address.size();
    const bool before = pos > 0 && extendsAddress(page[pos - 1]);
    const bool after = runsOn(page, end);
    if (!before && !after) return true;
  }
  return false;
}

bool showsOrigin(std::string_view page) {
  return anyField(page, [&](std::string_view name, std::size_t value) {
    return (sameName(name, "remote-addr") || sameName(name, "origin")) &&
           value < page.size() && page[value] != '\n' && page[value] != '\r' &&
           page[value] != ',' && page[value] != '}';
  });
}

namespace {

// A header's value at `from`: to a quote, '<' or the line's end, without
// blanks or commas at its end.
std::string_view valueAt(std::string_view page, std::size_t from) {
  std::size_t end = from;
  while (end < page.size() && page[end] != '"' && page[end] != '\'' &&
         page[end] != '<' && page[end] != '\r' && page[end] != '\n') {
    ++end;
  }
  while (end > from && (page[end - 1] == ' ' || page[end - 1] == '\t' ||
                        page[end - 1] == ',')) {
    --end;
  }
  return page.substr(from, end - from);
}

}  // namespace

std::vector<ShownHeader> proxyHeaderFields(std::string_view page) {
  std::vector<ShownHeader> shown;
  anyField(page, [&](std::string_view name, std::size_t value) {
    if (const ProxyHeaders bit = headerBit(name); bit != 0) {
      shown.push_back({bit, std::string(valueAt(page, value))});
    }
    return false;
  });
  return shown;
}

std::string otherAddressIn(std::string_view value, std::string_view address) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i > 0 && extendsAddress(value[i - 1])) continue;
    const std::size_t length = addressLength(value, i);
    if (length > 0 && value.substr(i, length) != address) {
      return std::string(value.substr(i, length));
    }
  }
  return "";
}

ProxyHeaders proxyHeadersOf(std::string_view page) {
  ProxyHeaders shown = 0;
  anyField(page, [&](std::string_view name, std::size_t) {
    shown |= headerBit(name);
    return false;
  });
  return shown;
}

bool showsProxyHeader(std::string_view page) {
  return proxyHeadersOf(page) != 0;
}

namespace {

// Whether `field` is the judge's own: one of `judgeOwn` with its value, or
// holding only `origin`, which a front end adds for every client.
bool judgesOwn(const ShownHeader& field, std::span<const ShownHeader> judgeOwn,
               std::string_view origin) {
  for (const ShownHeader& own : judgeOwn) {
    if (own.header != field.header) continue;
    if (own.value == field.value) return true;
    if (!origin.empty() && field.value == origin) return true;
  }
  return false;
}

}  // namespace

Anonymity anonymityOf(std::string_view page, std::string_view ownAddress,
                      std::span<const ShownHeader> judgeOwn) {
  if (showsAddress(page, ownAddress)) return Anonymity::kTransparent;
  const std::string origin = originOf(page);
  for (const ShownHeader& field : proxyHeaderFields(page)) {
    if (!judgesOwn(field, judgeOwn, origin)) return Anonymity::kAnonymous;
  }
  return Anonymity::kElite;
}

}  // namespace proxysort

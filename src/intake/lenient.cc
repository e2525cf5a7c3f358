#include "intake/lenient.h"

#include <cstring>

#include "base/port.h"

namespace proxysort {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAddressChar(char c) { return isDigit(c) || c == '.'; }

std::uint32_t digitAt(const char* at) {
  return static_cast<unsigned char>(*at) - static_cast<std::uint32_t>('0');
}

// Reads from `at` one to `maxDigits` digits whose number is at most `max`
// and that no further digit follows; leaves `at` after them. No byte past
// the first that is not a digit is read, so the text's end is never passed.
bool readNumber(const char*& at, int maxDigits, std::uint32_t max,
                std::uint32_t* number) {
  std::uint32_t value = digitAt(at);
  if (value > 9) return false;
  int digits = 1;
  for (std::uint32_t digit; (digit = digitAt(at + digits)) <= 9; ++digits) {
    if (digits == maxDigits) return false;
    value = value * 10 + digit;
  }
  at += digits;
  *number = value;
  return value <= max;
}

// Reads "a.b.c.d:port" from `at`; fills `match` from it.
bool readMatch(const char* at, LenientMatch* match) {
  LenientMatch found;
  found.begin = at;
  for (int field = 0; field < 4; ++field) {
    std::uint32_t value;
    if (field > 0 && *at++ != '.') return false;
    if (!readNumber(at, 3, 255, &value)) return false;
    found.fields[field] = static_cast<std::uint8_t>(value);
  }
  if (*at++ != ':') return false;
  found.port = at;
  std::uint32_t port;
  if (!readNumber(at, 5, kMaxPort, &port)) return false;
  found.end = at;
  *match = found;
  return true;
}

// An address begins at a digit that follows no digit and no dot, so that
// 11.2.3.4 is never read as 1.2.3.4.
bool mayBegin(const char* text, const char* at) {
  return isDigit(*at) && (at == text || !isAddressChar(at[-1]));
}

// The first match from `from` on.
bool findFrom(const char* text, const char* from, LenientMatch* match) {
  for (const char* at = from; *at != '\0'; ++at) {
    if (mayBegin(text, at) && readMatch(at, match)) return true;
  }
  return false;
}

bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) ||
         c == '+' || c == '-' || c == '.';
}

// In an entry that starts as a URL ("scheme://"), its last "@"; null in any
// other entry.
const char* lastAtOfUrl(const char* text) {
  const char first = *text;
  if (!(first >= 'a' && first <= 'z') && !(first >= 'A' && first <= 'Z')) {
    return nullptr;
  }
  const char* at = text;
  while (isSchemeChar(*at)) ++at;
  if (std::strncmp(at, "://", 3) != 0) return nullptr;
  return std::strrchr(at, '@');
}

}  // namespace

bool findLenient(const char* text, LenientMatch* match) {
  // A URL's address follows its credentials' "@", and credentials may hold
  // what reads as an address too: "http://u1.2.3.4:80:pw@5.6.7.8:3128".
  if (const char* at = lastAtOfUrl(text);
      at != nullptr && findFrom(text, at + 1, match)) {
    return true;
  }
  return findFrom(text, text, match);
}

bool lenientMayFindAfter(const char* end) {
  return *end == '@' && std::strchr(end, ':') != nullptr;
}

bool lenientReadsAlike(const char* text, const char* colon) {
  LenientMatch match;
  return readMatch(text, &match) && match.port == colon + 1;
}

}  // namespace proxysort

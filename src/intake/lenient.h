#ifndef PROXYSORT_INTAKE_LENIENT_H_
#define PROXYSORT_INTAKE_LENIENT_H_

#include <array>
#include <cstdint>

namespace proxysort {

// The lenient rule, for lists in other shapes (a scheme or credentials in
// front, more fields after the port): the first IPv4 address in an entry
// (four fields of one to three digits, each at most 255, joined by dots, not
// preceded by a digit or a dot) followed by ":" and a port (one to five
// digits, at most kMaxPort, not followed by a digit). In an entry that
// starts as a URL ("scheme://"), the first after its last "@" comes first,
// where there is one: the address after the credentials.
struct LenientMatch {
  const char* begin;  // the address's first digit
  const char* port;   // the port's first digit
  const char* end;    // the byte after the port's last digit
  std::array<std::uint8_t, 4> fields;
};

// Finds the rule's first match in the zero-terminated `text`; false, with
// `match` unchanged, when there is none. Reads no byte past the text's end.
bool findLenient(const char* text, LenientMatch* match);

// For an entry whose text up to its first colon is digits and dots, and
// whose port text ends at `end` (its "@", or its end): whether the rule may
// find an address after `end`. Before `end` it finds only the entry's own
// address at its start, if any, as its match needs a colon after the
// address and no digit or dot before it.
bool lenientMayFindAfter(const char* end);

// Whether the rule's match begins at the start of `text` and reads the
// address as the text before `colon`, the first colon, and the same port:
// then both rules write the same line. `text` up to `colon` must be digits
// and dots.
bool lenientReadsAlike(const char* text, const char* colon);

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_LENIENT_H_

#ifndef PROXYSORT_INTAKE_SCREEN_H_
#define PROXYSORT_INTAKE_SCREEN_H_

#include <vector>

#include "intake/entry_table.h"

namespace proxysort {

// An entry that the usual rule leaves out and the lenient rule reads: its
// slot, the byte that began its text (emptying overwrites it), and where in
// the slot the lenient rule finds the port's digits.
struct LenientFind {
  int slot;
  char first;
  int port;
};

// Empties every slot before lastSlot (the loader's empty end slot) whose
// token has no colon, or holds anything but digits and dots before its first
// colon. Text after the first colon is not looked at. Returns how many of
// those slots it leaves empty, slots that were empty already included. When
// `finds` is given, adds to it each slot emptied in which the lenient rule
// finds an address and port.
int screenEntries(EntryTable& table, int lastSlot,
                  std::vector<LenientFind>* finds = nullptr);

// The port's first digit in the first "address:port" that the lenient rule
// finds in the zero-terminated `text`, or nullptr when there is none.
const char* lenientPortIn(const char* text);

// The lenient rule, for lists in other shapes (a scheme or credentials in
// front, more fields after the port): in each slot before lastSlot, finds
// the first IPv4 address (four fields of one to three digits, each at most
// 255, joined by dots, not preceded by a digit or a dot) followed by ":" and
// a port (one to five digits, at most kMaxPort, not followed by a digit), and
// leaves that text alone in the slot, "address:port" (or, where an "@"
// followed it, with the "@" and the rest, which later stages ignore);
// empties the slots that hold none. Returns how many slots it leaves empty,
// as screenEntries.
int screenEntriesLeniently(EntryTable& table, int lastSlot);

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_SCREEN_H_

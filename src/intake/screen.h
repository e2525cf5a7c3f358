#ifndef PROXYSORT_INTAKE_SCREEN_H_
#define PROXYSORT_INTAKE_SCREEN_H_

#include "intake/entry_table.h"

namespace proxysort {

// Empties every slot before lastSlot (the loader's empty end slot) whose
// token has no colon, or holds anything but digits and dots before its first
// colon. Text after the first colon is not looked at. Returns how many of
// those slots it leaves empty, slots that were empty already included.
int screenEntries(EntryTable& table, int lastSlot);

// The lenient rule, for lists in other shapes (a scheme or credentials in
// front, more fields after the port): in each slot before lastSlot, finds
// the first IPv4 address (four fields of one to three digits, each at most
// 255, joined by dots, not preceded by a digit or a dot) followed by ":" and
// a port (one to five digits, at most 65535, not followed by a digit), and
// leaves that text alone in the slot, "address:port" (or, where an "@"
// followed it, with the "@" and the rest, which later stages ignore);
// empties the slots that hold none. Returns how many slots it leaves empty,
// as screenEntries.
int screenEntriesLeniently(EntryTable& table, int lastSlot);

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_SCREEN_H_

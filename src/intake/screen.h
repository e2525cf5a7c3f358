#ifndef PROXYSORT_INTAKE_SCREEN_H_
#define PROXYSORT_INTAKE_SCREEN_H_

#include "intake/entry_table.h"

namespace proxysort {

// Empties every slot before lastSlot (the loader's empty end slot) whose
// token has no colon, or holds anything but digits and dots before its first
// colon. Text after the first colon is not looked at. Returns how many of
// those slots it leaves empty, slots that were empty already included.
int screenEntries(EntryTable& table, int lastSlot);

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_SCREEN_H_

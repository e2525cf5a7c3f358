#ifndef PROXYSORT_INTAKE_SCREEN_H_
#define PROXYSORT_INTAKE_SCREEN_H_

#include "intake/entry_table.h"

namespace proxysort {

// Empties every slot from 0 to lastSlot whose token has no colon, or holds
// anything but digits and dots before its first colon. Text after the first
// colon is not looked at. Empty slots stay empty.
void screenEntries(EntryTable& table, int lastSlot);

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_SCREEN_H_

#ifndef PROXYSORT_INTAKE_SCREEN_H_
#define PROXYSORT_INTAKE_SCREEN_H_

#include "intake/entry_table.h"

namespace proxysort {

// Told of entries that the usual rule leaves out, as they were written.
class LeftOutEntries {
 public:
  virtual ~LeftOutEntries() = default;
  // The entry of slot `slot`, whose text is `text` (zero-terminated), is
  // left out; its slot may be emptied after this returns.
  virtual void leftOut(int slot, const char* text) = 0;
};

// Empties every slot before lastSlot (the loader's empty end slot) whose
// token has no colon, or holds anything but digits and dots before its first
// colon. Text after the first colon is not looked at. Returns how many of
// those slots it leaves empty, slots that were empty already included. Tells
// `leftOut`, when given, of each slot it empties that was not empty.
int screenEntries(EntryTable& table, int lastSlot,
                  LeftOutEntries* leftOut = nullptr);

// The lenient rule (intake/lenient.h): in each slot before lastSlot, leaves
// the first "address:port" it finds alone in the slot (or, where an "@"
// followed it, with the "@" and the rest, which later stages ignore);
// empties the slots that hold none. Returns how many slots it leaves empty,
// as screenEntries.
int screenEntriesLeniently(EntryTable& table, int lastSlot);

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_SCREEN_H_

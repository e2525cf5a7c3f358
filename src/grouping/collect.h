#ifndef PROXYSORT_GROUPING_COLLECT_H_
#define PROXYSORT_GROUPING_COLLECT_H_

#include "grouping/lenient_tally.h"
#include "grouping/port_table.h"
#include "grouping/ported_records.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"

namespace proxysort {

// What collection did with the filled slots that it did not record.
struct CollectCounts {
  int otherPort = 0;   // no group takes the port text
  int unreadable = 0;  // a group's port, but an address that cannot be read
};

// Looks up the group of every filled slot from 0 to lastSlot by its port text
// (after the last colon before any "@"; none without a colon) and appends its
// address to `records`, under that group. A slot whose address cannot be read
// (not four decimal fields joined by three dots, each at most 2,147,483,647;
// an empty field counts 0) is counted, not recorded. Slots are not changed.
// `records` must have room for a record a slot (RecordTable::reserve).
// When `tally` is given, tells it of each slot counted, and of each slot
// recorded in which the lenient rule finds another address after an "@".
// Where `ports` has an everyPort group, its records go to `everyPort` with
// their entries' own ports (ownPort), and not to `records`; it must then be
// given.
CollectCounts collectEntries(const EntryTable& table, int lastSlot,
                             const PortTable& ports, RecordTable& records,
                             LenientTally* tally = nullptr,
                             PortedRecords* everyPort = nullptr);

// After collectEntries with `tally`, and only where the lenient rule adds a
// line (it costs a second look at every entry): tells `tally` of the rest of
// the slots recorded that the lenient rule reads otherwise.
void tallyWrittenOtherwise(const EntryTable& table, int lastSlot,
                           const PortTable& ports, LenientTally& tally);

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_COLLECT_H_

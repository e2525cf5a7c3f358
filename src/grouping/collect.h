#ifndef PROXYSORT_GROUPING_COLLECT_H_
#define PROXYSORT_GROUPING_COLLECT_H_

#include <span>

#include "grouping/port_group.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"

namespace proxysort {

// What became of the filled slots that no group recorded.
struct CollectCounts {
  int otherPort = 0;   // the port text begins with no group's digits
  int unreadable = 0;  // a group's port, but an address that cannot be read
};

// In one pass over the filled slots from 0 to lastSlot, gives each slot to
// the first of `groups` (at most kMaxGroups) whose digits its port text
// (after the last colon before any "@") begins with: appends its address to
// that group in `records`, which is cleared first, and empties the slot.
// A taken slot whose address cannot be read (not four decimal fields joined
// by three dots, each at most 2,147,483,647; an empty field counts 0) is
// emptied without a record. Other slots are left as they are. Ends with
// records.gather().
CollectCounts collectGroups(EntryTable& table, int lastSlot,
                            std::span<const PortGroup> groups,
                            RecordTable& records);

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_COLLECT_H_

#ifndef PROXYSORT_GROUPING_COLLECT_H_
#define PROXYSORT_GROUPING_COLLECT_H_

#include "grouping/port_group.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"

namespace proxysort {

// What collection did with the filled slots that it did not record.
struct CollectCounts {
  int passedOver = 0;  // the port text does not begin with the group's digits
  int unreadable = 0;  // the group's port, but an address that cannot be read
};

// Takes every filled slot from 0 to lastSlot whose port text (after the last
// colon before any "@") begins with group.digits: appends its address to
// `records` and empties the slot. A taken slot whose address cannot be read
// (not four decimal fields joined by three dots, each at most 2,147,483,647;
// an empty field counts 0) is emptied without a record. Other slots are
// left as they are.
CollectCounts collectGroup(EntryTable& table, int lastSlot,
                           const PortGroup& group, RecordTable& records);

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_COLLECT_H_

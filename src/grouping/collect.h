#ifndef PROXYSORT_GROUPING_COLLECT_H_
#define PROXYSORT_GROUPING_COLLECT_H_

#include "grouping/port_group.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"

namespace proxysort {

// Takes every filled slot from 0 to lastSlot whose port text (after the last
// colon before any "@") begins with group.digits: appends its address to
// `records` and empties the slot. A taken slot whose address cannot be read
// (not four decimal fields joined by three dots, each at most 2,147,483,647; an
// empty field counts 0) is emptied without a record. Other slots are left as
// they are.
void collectGroup(EntryTable& table, int lastSlot, const PortGroup& group,
                  RecordTable& records);

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_COLLECT_H_

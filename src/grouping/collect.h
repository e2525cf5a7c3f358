#ifndef PROXYSORT_GROUPING_COLLECT_H_
#define PROXYSORT_GROUPING_COLLECT_H_

#include <string_view>

#include "grouping/port_group.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"

namespace proxysort {

// Takes every filled slot from 0 to lastSlot whose port text (after the last
// colon before any "@") begins with group.digits: appends its address to
// `records` and empties the slot. A taken slot whose address readAddress
// refuses is emptied without a record. Other slots are left as they are.
void collectGroup(EntryTable& table, int lastSlot, const PortGroup& group,
                  RecordTable& records);

// Reads "a.b.c.d", four fields of decimal digits (an empty one counts 0).
// Returns false for any other text, a field above 2,147,483,647, or a text
// longer than a slot holds (kMaxTokenBytes).
bool readAddress(std::string_view text, AddressRecord& record);

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_COLLECT_H_

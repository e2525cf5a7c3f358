#ifndef PROXYSORT_GROUPING_ORDER_H_
#define PROXYSORT_GROUPING_ORDER_H_

#include "grouping/record_table.h"

namespace proxysort {

// Puts the records in descending order, `a` first, then `b`, `c` and `d`,
// each compared as a signed number. Equal records are all kept, side by side.
void orderGroup(RecordTable& records);

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_ORDER_H_

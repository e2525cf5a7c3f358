#ifndef PROXYSORT_GROUPING_ORDER_H_
#define PROXYSORT_GROUPING_ORDER_H_

#include <cstdint>
#include <span>

#include "grouping/record_table.h"

namespace proxysort {

// Puts `records` in descending order, `a` first, then `b`, `c` and `d`, each
// compared as a signed number. Equal records are all kept, side by side.
// `scratch` holds room for 2 * records.size() numbers, which it overwrites.
void orderGroup(std::span<AddressRecord> records, std::uint32_t* scratch);

// Keeps the first of each run of equal records in `ordered` (records in
// order, so repeats lie side by side), moved to the front; returns how many
// are kept. Records past that count are left in no useful state.
int dropRepeats(std::span<AddressRecord> ordered);

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_ORDER_H_

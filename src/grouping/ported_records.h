#ifndef PROXYSORT_GROUPING_PORTED_RECORDS_H_
#define PROXYSORT_GROUPING_PORTED_RECORDS_H_

#include <cstdint>
#include <vector>

#include "grouping/record_table.h"

namespace proxysort {

// The records of the group that takes every port, each with its entry's own
// port beside it: ports[i] is that of records[i]. Kept apart from the
// RecordTable, whose groups have a port each.
struct PortedRecords {
  std::vector<AddressRecord> records;
  std::vector<std::uint16_t> ports;

  void add(const AddressRecord& record, std::uint16_t port) {
    records.push_back(record);
    ports.push_back(port);
  }
};

// Orders `group` by address from the highest, as orderGroup does, and the
// records of one address by port from the lowest.
void orderPorted(PortedRecords* group);

// After orderPorted: keeps the first of each run of records with the same
// address and port, in order; returns how many it dropped.
int dropPortedRepeats(PortedRecords* group);

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_PORTED_RECORDS_H_

#ifndef PROXYSORT_OUTPUT_TIME_ORDER_H_
#define PROXYSORT_OUTPUT_TIME_ORDER_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "output/writer.h"

namespace proxysort {

// A list's groups reordered by the time their proxies took, and the
// reordered columns they point into.
class TimeOrder {
 public:
  // Reorders the lines of each group of `groups`, every column alike, from
  // the least time (its `ms`) to the most; lines of equal time keep their
  // order. A group without a time column stays as it is. The groups point
  // into copies held here until the next call or the end of this object.
  void reorder(std::span<GroupLines> groups);

 private:
  struct Columns {
    std::vector<AddressRecord> records;
    std::vector<std::uint16_t> ports;
    std::vector<std::uint32_t> ms;
    std::vector<CheckKind> kinds;
    std::vector<std::vector<std::string_view>> texts;  // one a text column
  };

  std::vector<Columns> held_;  // by group
};

}  // namespace proxysort

#endif  // PROXYSORT_OUTPUT_TIME_ORDER_H_

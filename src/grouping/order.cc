#include "grouping/order.h"

#include <algorithm>
#include <functional>

namespace proxysort {

void orderGroup(RecordTable& records) {
  std::sort(records.begin(), records.end(), std::greater<>());
}

}  // namespace proxysort

#include "grouping/ported_records.h"

#include <algorithm>
#include <numeric>

namespace proxysort {

namespace {

// The order of `group` as indices: addresses high to low, ports low to high.
std::vector<std::size_t> orderOf(const PortedRecords& group) {
  std::vector<std::size_t> order(group.records.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const AddressRecord& rx = group.records[x];
    const AddressRecord& ry = group.records[y];
    if (rx != ry) return rx > ry;
    return group.ports[x] < group.ports[y];
  });
  return order;
}

}  // namespace

void orderPorted(PortedRecords* group) {
  const std::vector<std::size_t> order = orderOf(*group);
  PortedRecords ordered;
  ordered.records.reserve(order.size());
  ordered.ports.reserve(order.size());
  for (const std::size_t i : order) {
    ordered.add(group->records[i], group->ports[i]);
  }
  *group = std::move(ordered);
}

int dropPortedRepeats(PortedRecords* group) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < group->records.size(); ++i) {
    if (kept > 0 && group->records[kept - 1] == group->records[i] &&
        group->ports[kept - 1] == group->ports[i]) {
      continue;
    }
    group->records[kept] = group->records[i];
    group->ports[kept++] = group->ports[i];
  }
  const int dropped = static_cast<int>(group->records.size() - kept);
  group->records.resize(kept);
  group->ports.resize(kept);
  return dropped;
}

}  // namespace proxysort

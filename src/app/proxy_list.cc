#include "app/proxy_list.h"

#include <span>

#include "grouping/collect.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

static_assert(kPortGroups.size() <= kMaxGroups);

bool writeProxyList(EntryTable& table, int lastSlot, RecordTable& records,
                    ByteSink& out, ListCounts* counts) {
  counts->notAddress = screenEntries(table, lastSlot);
  const CollectCounts collected =
      collectGroups(table, lastSlot, kPortGroups, records);
  counts->otherPort = collected.otherPort;
  counts->unreadable = collected.unreadable;
  for (int g = 0; g < static_cast<int>(kPortGroups.size()); ++g) {
    counts->written[g] = static_cast<int>(records.group(g).size());
  }
  for (int g = 0; g < static_cast<int>(kPortGroups.size()); ++g) {
    const std::span<AddressRecord> group = records.group(g);
    orderGroup(group, records.scratch());
    if (!writeGroup(out, group, kPortGroups[g])) return false;
  }
  return true;
}

}  // namespace proxysort

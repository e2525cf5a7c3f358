#include "app/proxy_list.h"

#include <span>

#include "grouping/collect.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

bool writeProxyList(EntryTable& table, int lastSlot, const PortTable& ports,
                    const ListRules& rules, RecordTable& records, ByteSink& out,
                    ListCounts* counts) {
  counts->notAddress = rules.lenient ? screenEntriesLeniently(table, lastSlot)
                                     : screenEntries(table, lastSlot);
  records.clear();
  const CollectCounts collected =
      collectEntries(table, lastSlot, ports, records);
  counts->otherPort = collected.otherPort;
  counts->unreadable = collected.unreadable;
  counts->repeated = 0;
  counts->written.assign(ports.size(), 0);
  const std::vector<int> start = records.gatherByGroup(ports.size());
  for (int g = 0; g < ports.size(); ++g) {
    std::span<AddressRecord> group =
        records.records().subspan(start[g], start[g + 1] - start[g]);
    orderGroup(group, records.scratch());
    if (rules.unique) {
      const int kept = dropRepeats(group);
      counts->repeated += static_cast<int>(group.size()) - kept;
      group = group.first(kept);
    }
    counts->written[g] = static_cast<int>(group.size());
    if (!writeGroup(out, group, ports.group(g).port)) return false;
  }
  return true;
}

}  // namespace proxysort

#include "app/proxy_list.h"

#include "grouping/collect.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

bool writeProxyList(EntryTable& table, int lastSlot, RecordTable& records,
                    ByteSink& out, ListCounts* counts) {
  counts->notAddress = screenEntries(table, lastSlot);
  counts->unreadable = 0;
  // Collecting a slot empties it, so a slot taken by one group is invisible
  // to the groups after it: the order of kPortGroups decides where an entry
  // lands. A port text beginning with 8080, which the 80 test also accepts,
  // is written once, in the 8080 group, because that group comes first.
  for (std::size_t g = 0; g < kPortGroups.size(); ++g) {
    records.clear();
    const CollectCounts collected =
        collectGroup(table, lastSlot, kPortGroups[g], records);
    counts->unreadable += collected.unreadable;
    // What the last group passes over is on no group's port.
    counts->otherPort = collected.passedOver;
    counts->written[g] = records.count();
    orderGroup(records.records(), records.scratch());
    if (!writeGroup(out, records.records(), kPortGroups[g])) return false;
  }
  return true;
}

}  // namespace proxysort

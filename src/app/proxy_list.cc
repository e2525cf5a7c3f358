#include "app/proxy_list.h"

#include "grouping/collect.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

bool writeProxyList(EntryTable& table, int lastSlot, RecordTable& records,
                    ByteSink& out) {
  screenEntries(table, lastSlot);
  // Collecting a slot empties it, so a slot taken by one group is invisible
  // to the groups after it: the order of kPortGroups decides where an entry
  // lands. A port text beginning with 8080, which the 80 test also accepts,
  // is written once, in the 8080 group, because that group comes first.
  for (const PortGroup& group : kPortGroups) {
    records.clear();
    collectGroup(table, lastSlot, group, records);
    orderGroup(records);
    if (!writeGroup(out, records, group)) return false;
  }
  return true;
}

}  // namespace proxysort

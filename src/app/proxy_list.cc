#include "app/proxy_list.h"

#include "grouping/collect.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

void writeProxyList(EntryTable& table, int lastSlot, RecordTable& records,
                    std::ostream& out) {
  screenEntries(table, lastSlot);
  for (const PortGroup& group : kPortGroups) {
    records.clear();
    collectGroup(table, lastSlot, group, records);
    orderGroup(records);
    writeGroup(out, records, group);
    if (!out) return;
  }
}

}  // namespace proxysort

#include "app/proxy_list.h"

#include "grouping/collect.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

bool writeProxyList(EntryTable& table, int lastSlot, RecordTable& records,
                    std::streambuf& out) {
  screenEntries(table, lastSlot);
  for (const PortGroup& group : kPortGroups) {
    records.clear();
    collectGroup(table, lastSlot, group, records);
    orderGroup(records);
    if (!writeGroup(out, records, group)) return false;
  }
  return true;
}

}  // namespace proxysort

#include "app/proxy_list.h"

#include <algorithm>
#include <span>

#include "grouping/collect.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

namespace {

// Of the entries left out that the lenient rule reads, counts those whose
// port a group takes, and keeps the first as it was written.
void countLenientOnly(const EntryTable& table, const PortTable& ports,
                      const std::vector<LenientFind>& finds,
                      ListCounts* counts) {
  counts->lenientOnly = 0;
  counts->lenientExample.clear();
  // Screening's finds come before collection's: the first in the list is
  // the one of the lowest slot.
  const LenientFind* first = nullptr;
  for (const LenientFind& find : finds) {
    const char* slot = table.slot(find.slot);
    if (ports.groupOf(slot + find.port) == PortTable::kNoGroup) continue;
    ++counts->lenientOnly;
    if (first == nullptr || find.slot < first->slot) first = &find;
  }
  if (first != nullptr) {
    counts->lenientExample =
        first->first + std::string(table.slot(first->slot) + 1);
  }
}

}  // namespace

bool writeProxyList(EntryTable& table, int lastSlot, const PortTable& ports,
                    const ListRules& rules, RecordTable& records, ByteSink& out,
                    ListCounts* counts) {
  // Only the usual rule looks for what the lenient one would read.
  std::vector<LenientFind> finds;
  std::vector<LenientFind>* const hint = rules.lenient ? nullptr : &finds;
  counts->notAddress = rules.lenient ? screenEntriesLeniently(table, lastSlot)
                                     : screenEntries(table, lastSlot, hint);
  records.clear();
  const CollectCounts collected =
      collectEntries(table, lastSlot, ports, records, hint);
  counts->otherPort = collected.otherPort;
  counts->unreadable = collected.unreadable;
  countLenientOnly(table, ports, finds, counts);
  counts->repeated = 0;
  counts->written.assign(ports.size(), 0);
  const std::vector<int> start = records.gatherByGroup(ports.size());
  // The ordering's scratch is asked for once the largest group is known: a
  // list of many groups then takes no more than its largest needs.
  int largest = 0;
  for (int g = 0; g < ports.size(); ++g) {
    largest = std::max(largest, start[g + 1] - start[g]);
  }
  if (!records.reserveScratch(largest)) return false;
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

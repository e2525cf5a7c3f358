#include "app/proxy_list.h"

#include <algorithm>
#include <span>

#include "grouping/collect.h"
#include "grouping/lenient_tally.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

bool writeProxyList(EntryTable& table, int lastSlot, const PortTable& ports,
                    const ListRules& rules, RecordTable& records, ByteSink& out,
                    ListCounts* counts) {
  // Only the usual rule counts what the lenient one would change.
  LenientTally tally(ports);
  LenientTally* const hint = rules.lenient ? nullptr : &tally;
  counts->notAddress = rules.lenient ? screenEntriesLeniently(table, lastSlot)
                                     : screenEntries(table, lastSlot, hint);
  records.clear();
  const CollectCounts collected =
      collectEntries(table, lastSlot, ports, records, hint);
  counts->otherPort = collected.otherPort;
  counts->unreadable = collected.unreadable;
  counts->repeated = 0;
  counts->written.assign(ports.size(), 0);
  if (hint != nullptr && tally.addsAny()) {
    tallyWrittenOtherwise(table, lastSlot, ports, tally);
  }
  counts->hintComplete = tally.complete();
  if (!counts->hintComplete) return false;
  tally.finishEntries();
  const std::vector<int> start = records.gatherByGroup(ports.size());
  // The ordering's scratch is asked for once the largest group is known: a
  // list of many groups then takes no more than its largest needs.
  int largest = 0;
  for (int g = 0; g < ports.size(); ++g) {
    largest = std::max(largest, start[g + 1] - start[g]);
  }
  if (!records.reserveScratch(largest)) return false;
  // 1. Each group in order, each line once where asked.
  std::vector<std::span<AddressRecord>> groups;
  std::vector<std::uint16_t> groupPorts;
  for (int g = 0; g < ports.size(); ++g) {
    std::span<AddressRecord> group =
        records.records().subspan(start[g], start[g + 1] - start[g]);
    orderGroup(group, records.scratch());
    if (hint != nullptr) hint->countGroup(g, group, rules.unique);
    if (rules.unique) {
      const int kept = dropRepeats(group);
      counts->repeated += static_cast<int>(group.size()) - kept;
      group = group.first(kept);
    }
    groups.push_back(group);
    groupPorts.push_back(ports.group(g).port);
  }
  // 2. Only the proxies that answer, where they are tried.
  KeptGroups kept;
  if (rules.checker != nullptr) {
    counts->checkComplete = keepAnswering(groups, groupPorts, *rules.checker,
                                          &kept, &counts->checked);
    if (!counts->checkComplete) return false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      groups[g] = groups[g].first(static_cast<std::size_t>(kept.kept[g]));
    }
  }
  // 3. The list, with each proxy's time where it was tried and the format
  // has a place for it.
  const bool timed = rules.checker != nullptr;
  const LineShape shape = lineShapeOf(rules.format, rules.scheme, timed);
  if (const std::string_view header = headerOf(rules.format, timed);
      !header.empty() && !out.write(header)) {
    return false;
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    counts->written[g] = static_cast<int>(groups[g].size());
    const bool written =
        shape.timeLead.empty()
            ? writeGroup(out, groups[g], groupPorts[g], shape)
            : writeTimedGroup(out, groups[g], kept.ms[g], groupPorts[g], shape);
    if (!written) return false;
  }
  counts->lenientAdded = tally.added();
  counts->lenientDropped = tally.dropped();
  counts->lenientExample = tally.example(table);
  return true;
}

}  // namespace proxysort

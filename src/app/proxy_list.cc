#include "app/proxy_list.h"

#include <algorithm>
#include <span>

#include "grouping/collect.h"
#include "grouping/lenient_tally.h"
#include "grouping/order.h"
#include "intake/screen.h"
#include "output/writer.h"

namespace proxysort {

namespace {

bool writeHeader(ByteSink& out, ListFormat format, bool timed) {
  const std::string_view header = headerOf(format, timed);
  return header.empty() || out.write(header);
}

// Group g of the gathered `records` (its records from start[g] on), ordered,
// counted for the hint, each line once where asked.
std::span<AddressRecord> orderedGroup(RecordTable& records,
                                      const std::vector<int>& start, int g,
                                      const ListRules& rules,
                                      LenientTally* hint, ListCounts* counts) {
  std::span<AddressRecord> group =
      records.records().subspan(start[g], start[g + 1] - start[g]);
  orderGroup(group, records.scratch());
  if (hint != nullptr) hint->countGroup(g, group, rules.unique);
  if (rules.unique) {
    const int kept = dropRepeats(group);
    counts->repeated += static_cast<int>(group.size()) - kept;
    group = group.first(kept);
  }
  return group;
}

// Tries the proxies of every group at once, then writes the lines of those
// that answered, group by group, each with its time where the format has a
// place for it.
bool writeAnswering(std::span<const std::span<AddressRecord>> groups,
                    std::span<const std::uint16_t> ports,
                    const ListRules& rules, ByteSink& out, ListCounts* counts) {
  KeptGroups kept;
  counts->checkComplete =
      keepAnswering(groups, ports, *rules.checker, &kept, &counts->checked);
  if (!counts->checkComplete) return false;
  const LineShape shape = lineShapeOf(rules.format, rules.scheme, true);
  if (!writeHeader(out, rules.format, true)) return false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto group = groups[g].first(static_cast<std::size_t>(kept.kept[g]));
    counts->written[g] = static_cast<int>(group.size());
    const bool written =
        shape.timeLead.empty()
            ? writeGroup(out, group, ports[g], shape)
            : writeTimedGroup(out, group, kept.ms[g], ports[g], shape);
    if (!written) return false;
  }
  return true;
}

}  // namespace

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
  // Without trying, each group is written as soon as it is ordered; trying
  // waits for every group, to try all their proxies at once.
  const bool trying = rules.checker != nullptr;
  const LineShape shape = lineShapeOf(rules.format, rules.scheme);
  if (!trying && !writeHeader(out, rules.format, false)) return false;
  std::vector<std::span<AddressRecord>> groups;
  std::vector<std::uint16_t> groupPorts;
  for (int g = 0; g < ports.size(); ++g) {
    const std::span<AddressRecord> group =
        orderedGroup(records, start, g, rules, hint, counts);
    const std::uint16_t port = ports.group(g).port;
    if (trying) {
      groups.push_back(group);
      groupPorts.push_back(port);
      continue;
    }
    counts->written[g] = static_cast<int>(group.size());
    if (!writeGroup(out, group, port, shape)) return false;
  }
  if (trying && !writeAnswering(groups, groupPorts, rules, out, counts)) {
    return false;
  }
  counts->lenientAdded = tally.added();
  counts->lenientDropped = tally.dropped();
  counts->lenientExample = tally.example(table);
  return true;
}

}  // namespace proxysort

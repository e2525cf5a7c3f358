#include "app/proxy_list.h"

#include <algorithm>
#include <span>

#include "app/noted_entries.h"
#include "check/check_rules.h"
#include "grouping/collect.h"
#include "grouping/lenient_tally.h"
#include "grouping/order.h"
#include "grouping/ported_records.h"
#include "intake/entry_note.h"
#include "intake/screen.h"
#include "output/time_order.h"
#include "output/writer.h"

namespace proxysort {

namespace {

bool writeHeader(ByteSink& out, const ListRules& rules) {
  const std::string header =
      headerOf(rules.format, LineFields(), false, rules.lineEnd);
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

// With a country database, each line's country as a code (kNoCountry:
// none), counted by country. False, the codes partial, where the database
// fails: without a country list nothing placed the addresses before.
bool placeGroup(std::span<const AddressRecord> group,
                const CountryPlacer* placer, std::vector<CountryCode>* codes,
                ListCounts* counts) {
  codes->reserve(group.size());
  for (const AddressRecord& r : group) {
    std::uint32_t address = 0;
    CountryCode code = kNoCountry;
    if (addressOfRecord(r, &address) && !placer->place(address, &code)) {
      return false;
    }
    ++counts->byCountry[code];
    codes->push_back(code);
  }
  return true;
}

// The country column of a group: each code's text, empty for none.
// `texts` holds the letters the column points into.
std::vector<std::string_view> countryColumn(
    const std::vector<CountryCode>& codes, std::vector<char>* texts) {
  texts->resize(codes.size() * 2);
  std::vector<std::string_view> column;
  column.reserve(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    char* text = texts->data() + 2 * i;
    text[0] = static_cast<char>(codes[i] >> 8);
    text[1] = static_cast<char>(codes[i] & 0xff);
    column.emplace_back(text, codes[i] == kNoCountry ? 0 : 2);
  }
  return column;
}

// The group on every port, ordered, each line once where asked.
void orderedEveryPort(const ListRules& rules, PortedRecords* group,
                      ListCounts* counts) {
  orderPorted(group);
  if (rules.unique) counts->repeated += dropPortedRepeats(group);
}

// Writes the list once every group is ordered: with a checker, only the
// lines of the proxies that answered, each with its time where the format
// has a place for it; where `out` claims room first, after telling it the
// list's size.
bool writeWhole(std::span<std::span<AddressRecord>> groups,
                std::span<const std::uint16_t> ports,
                std::span<std::span<std::uint16_t>> recordPorts,
                int everyPortGroup, const NotedEntries& noted,
                const ListRules& rules, ByteSink& out, ListCounts* counts) {
  // Entries that name a kind or credentials join their groups here, with
  // what they name in columns beside them.
  std::vector<NotedGroup> merged;
  if (noted.any()) {
    merged.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
      merged.push_back(mergeNoted(
          groups[g], recordPorts[g], ports[g],
          static_cast<int>(g) == everyPortGroup, static_cast<int>(g), noted,
          rules.unique, rules.format != ListFormat::kPlain, &counts->repeated));
      groups[g] = merged[g].records;
      recordPorts[g] = merged[g].ports;
    }
  }
  std::vector<std::span<const TryWay*>> ways(groups.size());
  for (std::size_t g = 0; g < merged.size(); ++g) ways[g] = merged[g].ways;
  const bool trying = rules.checker != nullptr;
  KeptGroups kept;
  if (trying) {
    counts->checkComplete =
        keepAnswering(groups, ports, *rules.checker, rules.tryPrivate, &kept,
                      &counts->checked, recordPorts, ways, rules.atLeast);
    if (!counts->checkComplete) return false;
    // What the address stage left out untried is told with what was tried.
    counts->checked.fieldAbove255 = counts->leftOut.fieldAbove255;
    counts->checked.notPublic = counts->leftOut.notPublic;
    counts->checked.nowhere = counts->leftOut.nowhere;
  }
  const bool byKind = trying && rules.kindPerLine;
  const CountryPlacer* const placer = rules.addresses.placer;
  std::vector<GroupLines> lines(groups.size());
  std::vector<std::vector<char>> countryTexts(groups.size());
  std::vector<std::vector<std::string_view>> countries(groups.size());
  std::vector<std::vector<std::string_view>> levels(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (trying) {
      groups[g] = groups[g].first(kept.ms[g].size());
      if (!recordPorts[g].empty()) {
        recordPorts[g] = recordPorts[g].first(kept.ms[g].size());
      }
      lines[g].ms = kept.ms[g];
      if (rules.judged) {
        for (const Anonymity level : kept.anonymity[g]) {
          levels[g].push_back(anonymityName(level));
        }
        lines[g].anonymity = levels[g];
      }
    }
    lines[g].ports = recordPorts[g];
    // Tried entries that name a kind say the kind they answered in.
    if (byKind || (trying && noted.any())) lines[g].kinds = kept.kinds[g];
    if (!merged.empty()) {
      nameColumns(&merged[g], groups[g].size());
      lines[g].kindNames = merged[g].kinds;
      lines[g].user = merged[g].users;
      lines[g].password = merged[g].passwords;
    }
    lines[g].records = groups[g];
    lines[g].port = ports[g];
    counts->written[g] = static_cast<int>(groups[g].size());
    if (placer != nullptr) {
      std::vector<CountryCode> codes;
      counts->placeComplete = placeGroup(groups[g], placer, &codes, counts);
      if (!counts->placeComplete) return false;
      countries[g] = countryColumn(codes, &countryTexts[g]);
      lines[g].country = countries[g];
    }
  }
  TimeOrder byTime;
  if (rules.byTime) byTime.reorder(lines);
  ListLayout layout;
  layout.format = rules.format;
  layout.lineEnd = rules.lineEnd;
  layout.scheme = rules.scheme;
  if (byKind) layout.fields = layout.fields.with(LineField::kKind);
  if (placer != nullptr) {
    layout.fields = layout.fields.with(LineField::kCountry);
  }
  if (trying) layout.fields = layout.fields.with(LineField::kMs);
  if (trying && rules.judged) {
    layout.fields = layout.fields.with(LineField::kAnonymity);
  }
  if (noted.anyKind()) layout.fields = layout.fields.with(LineField::kKind);
  if (noted.anyCredentials()) {
    layout.fields =
        layout.fields.with(LineField::kUser).with(LineField::kPassword);
  }
  if (out.wantsSize() && !out.reserve(listBytes(lines, layout))) return false;
  return writeList(out, lines, layout);
}

// The address stage's rules: the list's, and where proxies are tried,
// what trying cannot reach.
AddressRules stageRules(const ListRules& rules) {
  AddressRules stage = rules.addresses;
  stage.tried = rules.checker != nullptr;
  stage.tryPrivate = rules.tryPrivate;
  return stage;
}

// Leaves out of every group, the noted entries' too, the records `stage`
// does not keep. False when the country database fails.
bool screenByAddress(const AddressRules& stage, RecordTable& records,
                     PortedRecords* everyPort, NotedEntries& noted,
                     ListCounts* counts) {
  if (!stage.any() && !stage.tried) return true;
  counts->placeComplete =
      screenAddresses(records, stage, &counts->leftOut) &&
      screenPortedAddresses(&everyPort->records, &everyPort->ports, stage,
                            &counts->leftOut);
  // The entries that name a kind or credentials are screened alike.
  bool failed = false;
  noted.keepOnly([&](const AddressRecord& record) {
    return keepsAddress(record, stage, &counts->leftOut, &failed);
  });
  counts->placeComplete = counts->placeComplete && !failed;
  return counts->placeComplete;
}

}  // namespace

bool writeProxyList(EntryTable& table, int lastSlot, const PortTable& ports,
                    const ListRules& rules, RecordTable& records, ByteSink& out,
                    ListCounts* counts) {
  // Only the usual rule counts what the lenient one would change, and only
  // where lines are told apart by address and group, not by their own port.
  const int everyPortGroup = ports.everyPortGroup();
  const bool everyPort = everyPortGroup != PortTable::kNoGroup;
  LenientTally tally(ports);
  // Nor where the address stage leaves entries out: the tally counts
  // entries as collected, before the stage.
  LenientTally* const hint =
      rules.lenient || everyPort || rules.addresses.any() ? nullptr : &tally;
  NotedEntries noted;
  if (rules.lenient) {
    readWrittenLists(table, lastSlot);
    noted.readNotes(table, lastSlot);
  }
  counts->notAddress = rules.lenient ? screenEntriesLeniently(table, lastSlot)
                                     : screenEntries(table, lastSlot, hint);
  const int notedOtherPort = noted.any() ? noted.take(table, ports) : 0;
  records.clear();
  PortedRecords everyPortRecords;
  const CollectCounts collected =
      collectEntries(table, lastSlot, ports, records, hint, &everyPortRecords);
  // The address stage: what it leaves out is never ordered nor tried.
  counts->leftOut = {};
  counts->byCountry.clear();
  if (!screenByAddress(stageRules(rules), records, &everyPortRecords, noted,
                       counts)) {
    return false;
  }
  counts->otherPort = collected.otherPort + notedOtherPort;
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
  // Each group is written as soon as it is ordered, but where the list is
  // written only once every group is: trying tries all their proxies at
  // once, a json array's last line is known only then, and a list written
  // in place claims room for all of it before its first byte.
  // So is a list with a group whose lines have their own ports, and one
  // whose lines say their country.
  const bool whole = rules.checker != nullptr ||
                     endsWithItsLastLine(rules.format) || out.wantsSize() ||
                     everyPort || noted.any() ||
                     rules.addresses.placer != nullptr;
  const LineShape shape =
      lineShapeOf(rules.format, rules.scheme, rules.lineEnd);
  if (!whole && !writeHeader(out, rules)) return false;
  std::vector<std::span<AddressRecord>> groups;
  std::vector<std::uint16_t> groupPorts;
  std::vector<std::span<std::uint16_t>> recordPorts(ports.size());
  for (int g = 0; g < ports.size(); ++g) {
    const std::uint16_t port = ports.group(g).port;
    if (g == everyPortGroup) {
      orderedEveryPort(rules, &everyPortRecords, counts);
      groups.push_back(everyPortRecords.records);
      groupPorts.push_back(port);
      recordPorts[g] = everyPortRecords.ports;
      continue;
    }
    const std::span<AddressRecord> group =
        orderedGroup(records, start, g, rules, hint, counts);
    if (whole) {
      groups.push_back(group);
      groupPorts.push_back(port);
      continue;
    }
    counts->written[g] = static_cast<int>(group.size());
    if (!writeGroup(out, group, port, shape)) return false;
  }
  if (whole && !writeWhole(groups, groupPorts, recordPorts, everyPortGroup,
                           noted, rules, out, counts)) {
    return false;
  }
  counts->lenientAdded = tally.added();
  counts->lenientDropped = tally.dropped();
  counts->lenientExample = tally.example(table);
  counts->lenientOtherFormat = tally.otherFormat();
  return true;
}

}  // namespace proxysort

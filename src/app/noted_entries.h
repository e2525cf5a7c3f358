#ifndef PROXYSORT_APP_NOTED_ENTRIES_H_
#define PROXYSORT_APP_NOTED_ENTRIES_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/proxy_checker.h"
#include "grouping/port_table.h"
#include "grouping/record_table.h"
#include "intake/entry_note.h"
#include "intake/entry_table.h"

namespace proxysort {

// The entries of a lenient run that name a kind or credentials, kept
// beside the records: the run without them never builds this.
class NotedEntries {
 public:
  // Before screening: the note of each of slots 0 to lastSlot - 1 in
  // which the lenient rule finds an address and port.
  void readNotes(const EntryTable& table, int lastSlot);
  bool any() const { return !slots_.empty(); }

  // After lenient screening: takes each noted slot's address and port out
  // of `table` into the first group of `ports` that takes the port,
  // leaving the slot empty. Returns how many no group takes.
  int take(EntryTable& table, const PortTable& ports);

  // Keeps, after take(), only the lines whose record `keep` keeps.
  template <typename Keep>
  void keepOnly(Keep keep) {
    std::erase_if(lines_, [&](const Line& line) { return !keep(line.record); });
  }

  // Whether any entry names a kind; credentials.
  bool anyKind() const;
  bool anyCredentials() const;

  struct Line {
    AddressRecord record;
    std::uint16_t port;  // the entry's own
    int group;
    const TryWay* way;  // what its entry names; proxies alike share one
  };
  std::span<const Line> lines() const { return lines_; }

 private:
  std::vector<int> slots_;  // of each note
  std::vector<TryWay> notes_;
  std::vector<TryWay> ways_;  // each distinct note once, made by take()
  std::vector<Line> lines_;
};

// One group's lines, those without a note and the noted, in order (the
// highest address first, then by port, kind tried, user, kind, password),
// each column
// beside the records as GroupLines takes them.
struct NotedGroup {
  std::vector<AddressRecord> records;
  std::vector<std::uint16_t> ports;  // each line's own; for the every-port
                                     // group only
  std::vector<const TryWay*> ways;   // nullptr: none named
  // Filled by nameColumns, from `ways`.
  std::vector<std::string_view> kinds;  // empty: none named
  std::vector<std::string_view> users;
  std::vector<std::string_view> passwords;
};

// Fills the text columns of `group` from its first `count` ways, which are
// cut to that many (after trying, the lines kept).
void nameColumns(NotedGroup* group, std::size_t count);

// Merges group g of `noted` into `plain` (its ordered records, own ports
// in `plainPorts` or none), written with port `port` unless `ownPorts`.
// With `unique`, keeps the first of the lines with the same address, port,
// and where `byKindAndUser` (the lines say them) kind (none being HTTP's)
// and user, and adds the others to `repeated`.
NotedGroup mergeNoted(std::span<const AddressRecord> plain,
                      std::span<const std::uint16_t> plainPorts,
                      std::uint16_t port, bool ownPorts, int g,
                      const NotedEntries& noted, bool unique,
                      bool byKindAndUser, int* repeated);

}  // namespace proxysort

#endif  // PROXYSORT_APP_NOTED_ENTRIES_H_

#ifndef PROXYSORT_TESTING_SORTED_LIST_H_
#define PROXYSORT_TESTING_SORTED_LIST_H_

// The whole run after the files are open, in memory, for tests.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/proxy_list.h"
#include "intake/loader.h"
#include "testing/memory_stream.h"
#include "testing/owned_table.h"

namespace proxysort {

// The list the stages write for the input `input`, handed to the loader
// `chunk` bytes a read at most, with the groups `groups` and `rules`.
inline std::string sortedList(
    const std::string& input, std::size_t chunk = SIZE_MAX,
    std::span<const PortGroup> groups = kDefaultGroups,
    const ListRules& rules = {}) {
  OwnedEntryTable table;
  OwnedRecordTable records;
  StringSource in(input, chunk);
  const int lastSlot = loadEntries(in, table);
  records.reserve(lastSlot);
  StringSink out;
  ListCounts counts;
  // A sink in memory never refuses a line.
  writeProxyList(table, lastSlot, PortTable(groups), rules, records, out,
                 &counts);
  return out.str();
}

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_SORTED_LIST_H_

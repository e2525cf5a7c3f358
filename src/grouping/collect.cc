#include "grouping/collect.h"

#include <cstdint>
#include <limits>

#include "intake/lenient.h"
#include "intake/word_scan.h"

namespace proxysort {

namespace {

bool isStop(char c) { return c == ':' || c == '@' || c == '\0'; }

// The first ':', '@' or zero byte from `text` on. Eight bytes at a time:
// the table keeps readable padding after every text.
const char* findStop(const char* text) {
  if constexpr (kWordScan) {
    for (;; text += 8) {
      const std::uint64_t word = loadWord(text);
      const std::uint64_t stops =
          bytesEqual(word, 0) | bytesEqual(word, ':') | bytesEqual(word, '@');
      if (stops != 0) return text + firstMarked(stops);
    }
  }
  while (!isStop(*text)) ++text;
  return text;
}

// The last colon before the first "@" or the end of the text, or nullptr;
// `first` is set to whether it is the text's first colon, `end` to the "@"
// or the end of the text.
const char* findPortColon(const char* text, bool* first, const char** end) {
  const char* colon = nullptr;
  const char* const firstStop = findStop(text);
  const char* stop = firstStop;
  for (; *stop == ':'; stop = findStop(stop + 1)) colon = stop;
  *first = colon == firstStop;
  *end = stop;
  return colon;
}

constexpr std::uint64_t kMaxField = std::numeric_limits<std::int32_t>::max();

// Reads a run of digits from `at` into `value`, leaving `at` on the byte
// after it; an empty run is 0. False for a value above 2,147,483,647.
bool readField(const char*& at, std::int32_t& value) {
  std::uint64_t number = 0;
  for (std::uint32_t digit;
       (digit = static_cast<unsigned char>(*at) - '0') <= 9; ++at) {
    number = number * 10 + digit;
    if (number > kMaxField) return false;
  }
  value = static_cast<std::int32_t>(number);
  return true;
}

// Reads the address from `at` up to `end`, where a byte that is not a digit
// must lie: every field stops there at the latest, so no byte needs a bounds
// check of its own.
bool readAddressBefore(const char* at, const char* end, AddressRecord& record) {
  std::int32_t fields[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *at++ != '.') return false;
    if (!readField(at, fields[i])) return false;
  }
  if (at != end) return false;  // anything but digits, or a fourth dot
  record = {fields[0], fields[1], fields[2], fields[3]};
  return true;
}

// An entry just recorded whose text goes on after an "@": told to `tally`
// where the lenient rule reads another address there. Out of the loop, which
// stays as tight as it was without the tally.
[[gnu::noinline]] void tallyAnnotated(int slot, const char* text,
                                      const char* colon, const char* end,
                                      const RecordTable& records, int group,
                                      LenientTally& tally) {
  const AddressRecord& record = records.last();
  if (lenientMayFindAfter(end) && !lenientReadsAlike(text, colon)) {
    tally.writtenOtherwise(slot, text, record, group);
  }
}

}  // namespace

CollectCounts collectEntries(const EntryTable& table, int lastSlot,
                             const PortTable& ports, RecordTable& records,
                             LenientTally* tally, PortedRecords* everyPort) {
  CollectCounts counts;
  const int everyPortGroup = ports.everyPortGroup();
  for (int i = 0; i <= lastSlot; ++i) {
    const char* slot = table.slot(i);
    if (isEmpty(slot)) continue;
    bool firstColon;
    const char* end;
    const char* colon = findPortColon(slot, &firstColon, &end);
    const int group =
        colon == nullptr ? PortTable::kNoGroup : ports.groupOf(colon + 1);
    AddressRecord record;
    if (group == PortTable::kNoGroup) {
      ++counts.otherPort;
    } else if (readAddressBefore(slot, colon, record)) {
      if (group == everyPortGroup) [[unlikely]] {
        everyPort->add(record, ownPort(colon + 1));
        continue;
      }
      records.add(record, group);
      // The rest of the written entries only matter to the tally once the
      // lenient rule adds a line (tallyWrittenOtherwise).
      if (*end == '@' && tally != nullptr) [[unlikely]] {
        tallyAnnotated(i, slot, colon, end, records, group, *tally);
      }
      continue;
    } else {
      ++counts.unreadable;
    }
    // Where the port colon is the first colon and nothing follows the "@"
    // that the lenient rule could read, it reads this port or nothing, and
    // this port goes to no group.
    if (tally != nullptr && (group != PortTable::kNoGroup || !firstColon ||
                             lenientMayFindAfter(end))) {
      tally->leftOut(i, slot);
    }
  }
  return counts;
}

void tallyWrittenOtherwise(const EntryTable& table, int lastSlot,
                           const PortTable& ports, LenientTally& tally) {
  for (int i = 0; i <= lastSlot; ++i) {
    const char* slot = table.slot(i);
    if (isEmpty(slot)) continue;
    bool firstColon;
    const char* end;
    const char* colon = findPortColon(slot, &firstColon, &end);
    const int group =
        colon == nullptr ? PortTable::kNoGroup : ports.groupOf(colon + 1);
    AddressRecord record;
    if (group != PortTable::kNoGroup &&
        readAddressBefore(slot, colon, record) &&
        !lenientReadsAlike(slot, colon) && !lenientMayFindAfter(end)) {
      tally.writtenOtherwise(i, slot, record, group);
    }
  }
}

}  // namespace proxysort

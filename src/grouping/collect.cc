#include "grouping/collect.h"

#include <array>
#include <cstdint>
#include <limits>

namespace proxysort {

namespace {

constexpr std::array<bool, 256> makeStopTable() {
  std::array<bool, 256> table{};
  for (unsigned char c : {':', '@', '\0'}) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kStop = makeStopTable();

// The last colon before the first "@" or the end of the text, or nullptr.
const char* findPortColon(const char* text) {
  const char* colon = nullptr;
  for (;; ++text) {
    while (!kStop[static_cast<unsigned char>(*text)]) ++text;
    if (*text != ':') return colon;
    colon = text;
  }
}

// Compares just as many characters as the group has digits; the text's end
// stops the comparison as a mismatch.
bool portMatches(const char* port, std::string_view digits) {
  for (const char digit : digits) {
    if (*port++ != digit) return false;
  }
  return true;
}

}  // namespace

bool readAddress(std::string_view text, AddressRecord& record) {
  std::int32_t* const fields[] = {&record.a, &record.b, &record.c, &record.d};
  const char* at = text.data();
  const char* const end = at + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end) return false;  // fewer than three dots
      ++at;                         // the dot before this field
    }
    std::int64_t number = 0;
    for (; at != end && *at != '.'; ++at) {
      const unsigned digit = static_cast<unsigned char>(*at) - '0';
      if (digit > 9) return false;
      number = number * 10 + digit;
      if (number > std::numeric_limits<std::int32_t>::max()) return false;
    }
    *fields[i] = static_cast<std::int32_t>(number);
  }
  return at == end;  // else a fourth dot follows
}

void collectGroup(EntryTable& table, int lastSlot, const PortGroup& group,
                  RecordTable& records) {
  for (int i = 0; i <= lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    if (isEmpty(slot)) continue;
    const char* colon = findPortColon(slot);
    if (colon == nullptr || !portMatches(colon + 1, group.digits)) continue;
    AddressRecord record;
    if (readAddress({slot, static_cast<std::size_t>(colon - slot)}, record)) {
      records.add(record);
    }
    empty(slot);
  }
}

}  // namespace proxysort

#include "grouping/collect.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace proxysort {

namespace {

// The last colon before the first "@" or the end of the text, or nullptr.
const char* findPortColon(const char* text) {
  const char* colon = nullptr;
  for (; *text != '\0' && *text != '@'; ++text) {
    if (*text == ':') colon = text;
  }
  return colon;
}

// Compares just as many characters as the group has digits; the text's end
// stops the comparison as a mismatch.
bool portMatches(const char* port, std::string_view digits) {
  return std::strncmp(port, digits.data(), digits.size()) == 0;
}

bool readField(std::string_view field, std::int32_t& value) {
  std::int64_t number = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
    if (number > std::numeric_limits<std::int32_t>::max()) return false;
  }
  value = static_cast<std::int32_t>(number);
  return true;
}

}  // namespace

bool readAddress(std::string_view text, AddressRecord& record) {
  std::int32_t* const fields[] = {&record.a, &record.b, &record.c, &record.d};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    if (!readField(text.substr(0, dot), *fields[i])) return false;
    text.remove_prefix(dot + 1);
  }
  // A fourth dot is left in the last field, which then fails as a non-digit.
  return readField(text, *fields[3]);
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

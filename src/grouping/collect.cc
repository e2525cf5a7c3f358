#include "grouping/collect.h"

#include <cstdint>
#include <cstring>
#include <limits>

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

// The last colon before the first "@" or the end of the text, or nullptr.
const char* findPortColon(const char* text) {
  const char* colon = nullptr;
  for (const char* stop = findStop(text); *stop == ':';
       stop = findStop(stop + 1)) {
    colon = stop;
  }
  return colon;
}

// Compares just as many characters as the group has digits; the text's end
// stops the comparison as a mismatch.
bool portMatches(const char* port, std::string_view digits) {
  for (const char digit : digits) {
    if (*port++ != digit) return false;
  }
  return true;
}

constexpr std::uint64_t kMaxField = std::numeric_limits<std::int32_t>::max();

// The value of a run of digits too long to add up in 64 bits, or more than
// kMaxField when it exceeds that.
std::uint64_t longFieldValue(const char* begin, const char* end) {
  while (begin != end && *begin == '0') ++begin;  // leading zeros vanish
  if (end - begin > 10) return kMaxField + 1;
  std::uint64_t number = 0;
  for (; begin != end; ++begin) number = number * 10 + (*begin - '0');
  return number;
}

// Reads a run of digits from `at` into `value`, leaving `at` on the byte
// after it; an empty run is 0. False for a value above 2,147,483,647.
bool readField(const char*& at, std::int32_t& value) {
  const char* const begin = at;
  std::uint64_t number = 0;
  for (std::uint32_t digit;
       (digit = static_cast<unsigned char>(*at) - '0') <= 9; ++at) {
    number = number * 10 + digit;
  }
  // Nineteen digits always fit; more may have wrapped around.
  if (at - begin > 19) number = longFieldValue(begin, at);
  if (number > kMaxField) return false;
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

// Slots that no group takes are visited by every group; the first visit
// notes where the port colon is, so the others need not search again.
constexpr std::uint16_t kNoPortColon = kNoNote - 1;

const char* notedPortColon(EntryTable& table, int index) {
  const char* const slot = table.slot(index);
  std::uint16_t& note = table.note(index);
  if (note == kNoNote) {
    const char* colon = findPortColon(slot);
    note = colon == nullptr ? kNoPortColon
                            : static_cast<std::uint16_t>(colon - slot);
  }
  return note == kNoPortColon ? nullptr : slot + note;
}

}  // namespace

bool readAddress(std::string_view text, AddressRecord& record) {
  // A copy ended by a colon, as the address is in a slot.
  if (text.size() > kMaxTokenBytes) return false;
  char copy[kMaxTokenBytes + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = ':';
  return readAddressBefore(copy, copy + text.size(), record);
}

void collectGroup(EntryTable& table, int lastSlot, const PortGroup& group,
                  RecordTable& records) {
  for (int i = 0; i <= lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    if (isEmpty(slot)) continue;
    const char* colon = notedPortColon(table, i);
    if (colon == nullptr || !portMatches(colon + 1, group.digits)) continue;
    AddressRecord record;
    if (readAddressBefore(slot, colon, record)) records.add(record);
    empty(slot);
  }
}

}  // namespace proxysort

#include "grouping/collect.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace proxysort {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

// Marks the first zero byte of `word` exactly (later marks may be false).
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
  return (word - kOnes) & ~word & kHighs;
}

bool isStop(char c) { return c == ':' || c == '@' || c == '\0'; }

// The first ':', '@' or zero byte from `text` on. Eight bytes at a time:
// the table keeps readable padding after every text.
const char* findStop(const char* text) {
  if constexpr (std::endian::native == std::endian::little) {
    for (;; text += 8) {
      std::uint64_t word;
      std::memcpy(&word, text, sizeof word);
      const std::uint64_t stops = zeroBytes(word) |
                                  zeroBytes(word ^ (kOnes * ':')) |
                                  zeroBytes(word ^ (kOnes * '@'));
      if (stops != 0) return text + std::countr_zero(stops) / 8;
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

// Reads digits up to a dot or `end` into `value`; an empty field is 0.
// False at any other byte or once the value passes 2,147,483,647.
bool readField(const char*& at, const char* end, std::int32_t& value) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::int32_t>::max();
  std::uint32_t number = 0;
  for (; at != end && *at != '.'; ++at) {
    const std::uint32_t digit = static_cast<unsigned char>(*at) - '0';
    if (digit > 9) return false;
    if (number >= kMax / 10 && (number > kMax / 10 || digit > kMax % 10)) {
      return false;
    }
    number = number * 10 + digit;
  }
  value = static_cast<std::int32_t>(number);
  return true;
}

bool skipDot(const char*& at, const char* end) {
  if (at == end) return false;
  ++at;  // readField stops only at a dot or the end
  return true;
}

}  // namespace

bool readAddress(std::string_view text, AddressRecord& record) {
  const char* at = text.data();
  const char* const end = at + text.size();
  return readField(at, end, record.a) && skipDot(at, end) &&
         readField(at, end, record.b) && skipDot(at, end) &&
         readField(at, end, record.c) && skipDot(at, end) &&
         readField(at, end, record.d) && at == end;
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

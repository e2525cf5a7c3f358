#include "intake/screen.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/port.h"
#include "intake/word_scan.h"

namespace proxysort {

namespace {

constexpr std::array<bool, 256> makeAddressTable() {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  table['.'] = true;
  return table;
}
constexpr std::array<bool, 256> kAddressChar = makeAddressTable();

// The first byte from `text` on that is neither a digit nor a dot. Eight
// bytes at a time: the table keeps readable padding after every text.
const char* skipAddress(const char* text) {
  if constexpr (kWordScan) {
    for (;; text += 8) {
      const std::uint64_t word = loadWord(text);
      // '.' is 0x2E and the digits 0x30 to 0x39; '/' lies between.
      const std::uint64_t others =
          bytesBelow(word, '.') | bytesEqual(word, '/') | bytesAbove(word, '9');
      if (others != 0) return text + firstMarked(others);
    }
  }
  while (kAddressChar[static_cast<unsigned char>(*text)]) ++text;
  return text;
}

// True when digits and dots lead up to a colon.
bool hasAddressAndPort(const char* text) { return *skipAddress(text) == ':'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::uint32_t digitAt(const char* at) {
  return static_cast<unsigned char>(*at) - static_cast<std::uint32_t>('0');
}

// Reads from `at` one to `maxDigits` digits whose number is at most `max`
// and that no further digit follows; leaves `at` after them. No byte past
// the first that is not a digit is read, so the text's end is never passed.
bool readNumber(const char*& at, int maxDigits, std::uint32_t max) {
  std::uint32_t value = digitAt(at);
  if (value > 9) return false;
  int digits = 1;
  for (std::uint32_t digit; (digit = digitAt(at + digits)) <= 9; ++digits) {
    if (digits == maxDigits) return false;
    value = value * 10 + digit;
  }
  at += digits;
  return value <= max;
}

// Reads "a.b.c.d" from `at` as the lenient rule wants it; leaves `at` after.
bool readAddress(const char*& at) {
  for (int field = 0; field < 4; ++field) {
    if (field > 0 && *at++ != '.') return false;
    if (!readNumber(at, 3, 255)) return false;
  }
  return true;
}

// Whether "a.b.c.d:port" begins at `at`; if so, where its port begins and
// where it ends.
bool readAddressAndPort(const char* at, const char** port, const char** end) {
  if (!readAddress(at) || *at++ != ':') return false;
  *port = at;
  if (!readNumber(at, 5, kMaxPort)) return false;
  *end = at;
  return true;
}

// An address begins at a digit that follows no digit and no dot, so that
// 11.2.3.4 is never read as 1.2.3.4.
bool mayBegin(const char* text, const char* at) {
  return isDigit(*at) &&
         (at == text || !kAddressChar[static_cast<unsigned char>(at[-1])]);
}

// The first "address:port" in `text`, as [*begin, *end) with its port from
// *port; false when none.
bool findAddressAndPort(const char* text, const char** begin, const char** port,
                        const char** end) {
  for (const char* at = text; *at != '\0'; ++at) {
    if (mayBegin(text, at) && readAddressAndPort(at, port, end)) {
      *begin = at;
      return true;
    }
  }
  return false;
}

}  // namespace

int screenEntries(EntryTable& table, int lastSlot,
                  std::vector<LenientFind>* finds) {
  int emptied = 0;
  for (int i = 0; i < lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    if (!hasAddressAndPort(slot)) [[unlikely]] {
      if (finds != nullptr && !isEmpty(slot)) {
        if (const char* port = lenientPortIn(slot)) {
          finds->push_back({i, slot[0], static_cast<int>(port - slot)});
        }
      }
      empty(slot);
      ++emptied;
    }
  }
  return emptied;
}

const char* lenientPortIn(const char* text) {
  const char* begin;
  const char* port;
  const char* end;
  return findAddressAndPort(text, &begin, &port, &end) ? port : nullptr;
}

int screenEntriesLeniently(EntryTable& table, int lastSlot) {
  int emptied = 0;
  for (int i = 0; i < lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    const char* begin;
    const char* port;
    const char* end;
    if (!findAddressAndPort(slot, &begin, &port, &end)) {
      empty(slot);
      ++emptied;
      continue;
    }
    // What is found is kept alone, as the strict rule would read it. Most
    // entries need neither a move nor a new end, as the strict rule ignores
    // all from an "@" on: the writes spared are 1.5% of an ordinary list.
    const std::size_t size = static_cast<std::size_t>(end - begin);
    if (begin != slot) std::memmove(slot, begin, size);
    if (slot[size] != '\0' && slot[size] != '@') slot[size] = '\0';
  }
  return emptied;
}

}  // namespace proxysort

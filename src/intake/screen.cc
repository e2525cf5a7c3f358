#include "intake/screen.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "intake/lenient.h"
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

}  // namespace

int screenEntries(EntryTable& table, int lastSlot, LeftOutEntries* leftOut) {
  int emptied = 0;
  for (int i = 0; i < lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    if (!hasAddressAndPort(slot)) [[unlikely]] {
      if (leftOut != nullptr && !isEmpty(slot)) leftOut->leftOut(i, slot);
      empty(slot);
      ++emptied;
    }
  }
  return emptied;
}

int screenEntriesLeniently(EntryTable& table, int lastSlot) {
  int emptied = 0;
  for (int i = 0; i < lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    LenientMatch match;
    if (!findLenient(slot, &match)) {
      empty(slot);
      ++emptied;
      continue;
    }
    // What is found is kept alone, as the strict rule would read it. Most
    // entries need neither a move nor a new end, as the strict rule ignores
    // all from an "@" on: the writes spared are 1.5% of an ordinary list.
    const std::size_t size = static_cast<std::size_t>(match.end - match.begin);
    if (match.begin != slot) std::memmove(slot, match.begin, size);
    if (slot[size] != '\0' && slot[size] != '@') slot[size] = '\0';
  }
  return emptied;
}

}  // namespace proxysort

#include "intake/screen.h"

#include <array>
#include <cstdint>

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

int screenEntries(EntryTable& table, int lastSlot) {
  int emptied = 0;
  for (int i = 0; i < lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    if (!hasAddressAndPort(slot)) {
      empty(slot);
      ++emptied;
    }
  }
  return emptied;
}

}  // namespace proxysort

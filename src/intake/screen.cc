#include "intake/screen.h"

#include <array>

namespace proxysort {

namespace {

constexpr std::array<bool, 256> makeAddressTable() {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  table['.'] = true;
  return table;
}
constexpr std::array<bool, 256> kAddressChar = makeAddressTable();

// True when digits and dots lead up to a colon.
bool hasAddressAndPort(const char* text) {
  while (kAddressChar[static_cast<unsigned char>(*text)]) ++text;
  return *text == ':';
}

}  // namespace

void screenEntries(EntryTable& table, int lastSlot) {
  for (int i = 0; i <= lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    if (!hasAddressAndPort(slot)) empty(slot);
  }
}

}  // namespace proxysort

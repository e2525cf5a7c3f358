#include "intake/screen.h"

namespace proxysort {

namespace {

bool isAddressChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// True when digits and dots lead up to a colon.
bool hasAddressAndPort(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == ':') return true;
    if (!isAddressChar(*text)) return false;
  }
  return false;
}

}  // namespace

void screenEntries(EntryTable& table, int lastSlot) {
  for (int i = 0; i <= lastSlot; ++i) {
    EntrySlot slot = table.slot(i);
    if (!hasAddressAndPort(slot)) empty(slot);
  }
}

}  // namespace proxysort

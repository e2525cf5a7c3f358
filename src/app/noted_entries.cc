#include "app/noted_entries.h"

#include <algorithm>
#include <tuple>

#include "intake/lenient.h"

namespace proxysort {

void NotedEntries::readNotes(const EntryTable& table, int lastSlot) {
  for (int i = 0; i < lastSlot; ++i) {
    const char* text = table.slot(i);
    LenientMatch match;
    EntryNote note;
    if (isEmpty(text) || !findLenient(text, &match) ||
        !readEntryNote(text, match, &note)) {
      continue;
    }
    slots_.push_back(i);
    notes_.push_back(std::move(note));
  }
}

int NotedEntries::take(EntryTable& table, const PortTable& ports) {
  int otherPort = 0;
  for (std::size_t n = 0; n < slots_.size(); ++n) {
    EntrySlot slot = table.slot(slots_[n]);
    LenientMatch match;
    if (!findLenient(slot, &match)) continue;
    const int group = ports.groupOf(match.port);
    const std::uint16_t port = ownPort(match.port);
    empty(slot);
    if (group == PortTable::kNoGroup) {
      ++otherPort;
      continue;
    }
    const auto& f = match.fields;
    lines_.push_back(
        {{f[0], f[1], f[2], f[3]}, port, group, static_cast<int>(n)});
  }
  return otherPort;
}

bool NotedEntries::anyKind() const {
  return std::any_of(notes_.begin(), notes_.end(),
                     [](const EntryNote& n) { return !n.kind.empty(); });
}

bool NotedEntries::anyCredentials() const {
  return std::any_of(notes_.begin(), notes_.end(), [](const EntryNote& n) {
    return !n.user.empty() || !n.password.empty();
  });
}

namespace {

struct Item {
  AddressRecord record;
  std::uint16_t port;
  std::string_view kind;
  std::string_view user;
  std::string_view password;
};

}  // namespace

NotedGroup mergeNoted(std::span<const AddressRecord> plain,
                      std::span<const std::uint16_t> plainPorts,
                      std::uint16_t port, bool ownPorts, int g,
                      const NotedEntries& noted, bool unique, int* repeated) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    items.push_back(
        {plain[i], plainPorts.empty() ? port : plainPorts[i], "", "", ""});
  }
  for (const NotedEntries::Line& line : noted.lines()) {
    if (line.group != g) continue;
    const EntryNote& note = noted.note(line.note);
    items.push_back({line.record, ownPorts ? line.port : port, note.kind,
                     note.user, note.password});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& x, const Item& y) {
                     if (x.record != y.record) return x.record > y.record;
                     return std::tie(x.port, x.kind, x.user, x.password) <
                            std::tie(y.port, y.kind, y.user, y.password);
                   });
  NotedGroup group;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (unique && i > 0) {
      const Item& before = items[i - 1];
      if (std::tie(before.record, before.port, before.kind, before.user) ==
          std::tie(it.record, it.port, it.kind, it.user)) {
        ++*repeated;
        continue;
      }
    }
    group.records.push_back(it.record);
    if (ownPorts) group.ports.push_back(it.port);
    group.kinds.push_back(it.kind);
    group.users.push_back(it.user);
    group.passwords.push_back(it.password);
  }
  return group;
}

}  // namespace proxysort

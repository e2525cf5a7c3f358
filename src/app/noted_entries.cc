#include "app/noted_entries.h"

#include <algorithm>
#include <tuple>

#include "check/check_rules.h"
#include "intake/lenient.h"

namespace proxysort {

namespace {

// Whether `text` may name a kind or credentials: it holds "://", "@", a
// space (a joined line) or three colons. Most entries do not, and are
// spared the search.
bool mayHaveNote(const char* text) {
  int colons = 0;
  for (; *text != '\0'; ++text) {
    const char c = *text;
    if (c == '@' || c == '/' || c == ' ') return true;
    if (c == ':' && ++colons == 3) return true;
  }
  return false;
}

}  // namespace

void NotedEntries::readNotes(const EntryTable& table, int lastSlot) {
  for (int i = 0; i < lastSlot; ++i) {
    const char* text = table.slot(i);
    LenientMatch match;
    EntryNote note;
    if (!mayHaveNote(text) || !findLenient(text, &match) ||
        !readEntryNote(text, match, &note)) {
      continue;
    }
    TryWay way;
    if (note.kind == "http") way.kind = CheckKind::kHttp;
    if (note.kind == "socks4") way.kind = CheckKind::kSocks4;
    if (note.kind == "socks5") way.kind = CheckKind::kSocks5;
    way.user = std::move(note.user);
    way.password = std::move(note.password);
    slots_.push_back(i);
    notes_.push_back(std::move(way));
  }
}

int NotedEntries::take(EntryTable& table, const PortTable& ports) {
  ways_ = notes_;
  std::sort(ways_.begin(), ways_.end());
  ways_.erase(std::unique(ways_.begin(), ways_.end()), ways_.end());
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
    const auto way = std::lower_bound(ways_.begin(), ways_.end(), notes_[n]);
    lines_.push_back({{f[0], f[1], f[2], f[3]}, port, group, &*way});
  }
  return otherPort;
}

bool NotedEntries::anyKind() const {
  return std::any_of(notes_.begin(), notes_.end(),
                     [](const TryWay& n) { return n.kind.has_value(); });
}

bool NotedEntries::anyCredentials() const {
  return std::any_of(notes_.begin(), notes_.end(), [](const TryWay& n) {
    return !n.user.empty() || !n.password.empty();
  });
}

namespace {

struct Item {
  AddressRecord record;
  std::uint16_t port;
  std::string_view kind;
  std::string_view tried;  // the kind it is tried in: HTTP where none
  std::string_view user;
  std::string_view password;
  const TryWay* way;
};

const TryWay kNoWay;

std::string_view kindName(const TryWay* way) {
  return way == nullptr || !way->kind ? "" : checkKindName(*way->kind);
}

// An entry that names no kind is tried as HTTP: for -u the same proxy as
// one that names http.
std::string_view triedName(const TryWay* way) {
  const std::string_view kind = kindName(way);
  return kind.empty() ? "http" : kind;
}

}  // namespace

NotedGroup mergeNoted(std::span<const AddressRecord> plain,
                      std::span<const std::uint16_t> plainPorts,
                      std::uint16_t port, bool ownPorts, int g,
                      const NotedEntries& noted, bool unique,
                      bool byKindAndUser, int* repeated) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    items.push_back({plain[i], plainPorts.empty() ? port : plainPorts[i], "",
                     "http", "", "", nullptr});
  }
  for (const NotedEntries::Line& line : noted.lines()) {
    if (line.group != g) continue;
    items.push_back({line.record, ownPorts ? line.port : port,
                     kindName(line.way), triedName(line.way), line.way->user,
                     line.way->password, line.way});
  }
  std::stable_sort(
      items.begin(), items.end(), [](const Item& x, const Item& y) {
        if (x.record != y.record) return x.record > y.record;
        return std::tie(x.port, x.tried, x.user, x.kind, x.password) <
               std::tie(y.port, y.tried, y.user, y.kind, y.password);
      });
  NotedGroup group;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (unique && i > 0) {
      const Item& before = items[i - 1];
      const bool same =
          std::tie(before.record, before.port) ==
              std::tie(it.record, it.port) &&
          (!byKindAndUser ||
           std::tie(before.tried, before.user) == std::tie(it.tried, it.user));
      if (same) {
        ++*repeated;
        continue;
      }
    }
    group.records.push_back(it.record);
    if (ownPorts) group.ports.push_back(it.port);
    group.ways.push_back(it.way);
  }
  return group;
}

void nameColumns(NotedGroup* group, std::size_t count) {
  group->ways.resize(count);
  for (const TryWay* way : group->ways) {
    group->kinds.push_back(kindName(way));
    if (way == nullptr) way = &kNoWay;
    group->users.push_back(way->user);
    group->passwords.push_back(way->password);
  }
}

}  // namespace proxysort

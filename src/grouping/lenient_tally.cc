#include "grouping/lenient_tally.h"

#include <algorithm>
#include <functional>
#include <new>

#include "intake/lenient.h"

namespace proxysort {

namespace {

std::size_t countIn(std::span<const AddressRecord> ordered,
                    const AddressRecord& record) {
  const auto [from, to] = std::equal_range(ordered.begin(), ordered.end(),
                                           record, std::greater<>());
  return static_cast<std::size_t>(to - from);
}

}  // namespace

std::span<const LenientTally::Line> LenientTally::inGroup(const Lines& lines,
                                                          int group) {
  const auto [from, to] = std::equal_range(
      lines.begin(), lines.end(), Line{{}, group, 0, 0},
      [](const Line& x, const Line& y) { return x.group < y.group; });
  return {from, to};
}

std::span<const LenientTally::Line> LenientTally::same(
    std::span<const Line> lines, const AddressRecord& record) {
  const auto [from, to] = std::equal_range(
      lines.begin(), lines.end(), Line{record, 0, 0, 0},
      [](const Line& x, const Line& y) { return x.record > y.record; });
  return {from, to};
}

void LenientTally::keep(Lines& lines, const Line& line) {
  if (!complete_) return;
  try {
    lines.push_back(line);
  } catch (const std::bad_alloc&) {
    complete_ = false;
  }
}

void LenientTally::leftOut(int slot, const char* text) {
  spotter_.tell(slot, text);
  readLeniently(slot, text);
}

void LenientTally::readLeniently(int slot, const char* text) {
  LenientMatch match;
  if (!findLenient(text, &match)) return;
  const int group = ports_.groupOf(match.port);
  if (group == PortTable::kNoGroup) return;
  const auto& f = match.fields;
  keep(lenient_, {{f[0], f[1], f[2], f[3]}, group, slot, text[0]});
}

void LenientTally::writtenOtherwise(int slot, const char* text,
                                    const AddressRecord& record, int group) {
  keep(usual_, {record, group, slot, text[0]});
  readLeniently(slot, text);
}

void LenientTally::finishEntries() {
  // By group, then highest address first as groups are ordered, then in
  // list order.
  const auto before = [](const Line& x, const Line& y) {
    if (x.group != y.group) return x.group < y.group;
    if (x.record != y.record) return x.record > y.record;
    return x.slot < y.slot;
  };
  std::sort(lenient_.begin(), lenient_.end(), before);
  std::sort(usual_.begin(), usual_.end(), before);
}

void LenientTally::noteExample(const Line& line) {
  if (example_ == nullptr || line.slot < example_->slot) example_ = &line;
}

void LenientTally::countGroup(int group, std::span<const AddressRecord> ordered,
                              bool unique) {
  const std::span<const Line> lenient = inGroup(lenient_, group);
  const std::span<const Line> usual = inGroup(usual_, group);
  // Each distinct line that one rule reads where the other does not: without
  // `unique` the lists differ by the surplus of its copies either way; with
  // it, by the lines that one list holds at all and the other not.
  for (std::size_t i = 0; i < lenient.size();) {
    const std::span<const Line> mine =
        same(lenient.subspan(i), lenient[i].record);
    i += mine.size();
    const std::size_t theirs = same(usual, mine[0].record).size();
    const std::size_t added = unique ? countIn(ordered, mine[0].record) == 0
                              : mine.size() > theirs ? mine.size() - theirs
                                                     : 0;
    added_ += static_cast<int>(added);
    if (added > 0) noteExample(mine[0]);
  }
  for (std::size_t i = 0; i < usual.size();) {
    const std::span<const Line> mine = same(usual.subspan(i), usual[i].record);
    i += mine.size();
    const std::size_t theirs = same(lenient, mine[0].record).size();
    // With `unique` the line stays under the lenient rule when it reads the
    // line from another entry: one that both rules read alike (the usual
    // list holds more copies than these), or one of its own.
    const bool alsoAlike = countIn(ordered, mine[0].record) > mine.size();
    const std::size_t dropped = unique ? !alsoAlike && theirs == 0
                                : mine.size() > theirs ? mine.size() - theirs
                                                       : 0;
    dropped_ += static_cast<int>(dropped);
  }
}

std::string LenientTally::example(const EntryTable& table) const {
  if (example_ == nullptr) return "";
  return example_->first + std::string(table.slot(example_->slot) + 1);
}

}  // namespace proxysort

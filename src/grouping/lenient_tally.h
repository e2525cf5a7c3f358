#ifndef PROXYSORT_GROUPING_LENIENT_TALLY_H_
#define PROXYSORT_GROUPING_LENIENT_TALLY_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "grouping/port_table.h"
#include "grouping/record_table.h"
#include "intake/entry_note.h"
#include "intake/entry_table.h"
#include "intake/screen.h"

namespace proxysort {

// For a run read by the usual rule: how many lines the lenient rule
// (intake/lenient.h) would write that this run does not, and how many of
// this run's it would not write, exactly as the two runs' lists differ. It
// keeps only the entries that the two rules read apart: an entry both read
// alike costs it nothing.
class LenientTally : public LeftOutEntries {
 public:
  // `ports` decides the groups; it must outlive the tally.
  explicit LenientTally(const PortTable& ports) : ports_(ports) {}

  // An entry the usual rule leaves out; counted where the lenient rule puts
  // it in a group.
  void leftOut(int slot, const char* text) override;
  // An entry the usual rule writes as `record` in group `group`, which the
  // lenient rule does not read alike (lenientReadsAlike).
  void writtenOtherwise(int slot, const char* text, const AddressRecord& record,
                        int group);
  // Whether the lenient rule adds a line from an entry told so far: until
  // it does, the entries both rules write, alike or not, change no hint.
  bool addsAny() const { return !lenient_.empty(); }
  // False when the memory for what it keeps was refused: its counts are
  // then short.
  bool complete() const { return complete_; }

  // Orders what it keeps, once every entry is told and before countGroup.
  void finishEntries();
  // Counts the lines of group `group`: `ordered` is that group as the usual
  // rule orders it, before repeats are dropped; `unique` when they are.
  void countGroup(int group, std::span<const AddressRecord> ordered,
                  bool unique);

  int added() const { return added_; }
  int dropped() const { return dropped_; }
  // The first entry, in list order, of those counted as added, as it was
  // written; empty when none.
  std::string example(const EntryTable& table) const;
  // The first line of a list written in another format among the entries
  // left out (WrittenListSpotter), which the lenient rule reads in ways
  // these counts do not follow; empty when there is none.
  const std::string& otherFormat() const { return spotter_.example(); }

 private:
  struct Line {
    AddressRecord record;
    int group;
    int slot;
    char first;  // the entry's first byte, which emptying its slot overwrites
  };
  using Lines = std::vector<Line>;

  // The lines of `lines`, once ordered, in `group`, and of those the ones
  // with `record`.
  static std::span<const Line> inGroup(const Lines& lines, int group);
  static std::span<const Line> same(std::span<const Line> lines,
                                    const AddressRecord& record);

  // Keeps the line the lenient rule reads in `text`, if any.
  void readLeniently(int slot, const char* text);
  void keep(Lines& lines, const Line& line);
  void noteExample(const Line& line);

  const PortTable& ports_;
  Lines lenient_;  // lines of entries that only the lenient rule reads so
  Lines usual_;    // lines of entries that only the usual rule reads so
  bool complete_ = true;
  int added_ = 0;
  int dropped_ = 0;
  const Line* example_ = nullptr;
  WrittenListSpotter spotter_;
};

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_LENIENT_TALLY_H_

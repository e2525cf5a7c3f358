#ifndef PROXYSORT_GROUPING_PORT_TABLE_H_
#define PROXYSORT_GROUPING_PORT_TABLE_H_

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "grouping/port_group.h"

namespace proxysort {

// The groups of a run, in output order, and the one rule that puts an
// entry in a group: the first group, in that order, that takes its port.
// Finding it costs a look-up per digit of the port, however many groups
// there are.
// The port that the port text `text` (the zero-terminated text after an
// entry's port colon) gives, leading zeros dropped, when it is digits up to
// its end or an "@" and a port from 1 to kMaxPort; 0 for any other text.
std::uint16_t ownPort(const char* text);

class PortTable {
 public:
  static constexpr int kNoGroup = -1;

  // `groups` in output order; of a port given twice only the first counts.
  // Where its memory is refused the table is not ready(), and must not be
  // asked.
  explicit PortTable(std::span<const PortGroup> groups);

  // False when the table's memory was refused.
  bool ready() const { return byPort_ != nullptr; }

  // The index of the first group that takes the port text `port` (the
  // zero-terminated text after an entry's port colon), or kNoGroup.
  int groupOf(const char* port) const;

  // The index of the everyPort group, or kNoGroup when there is none.
  int everyPortGroup() const { return everyPort_; }

  int size() const { return static_cast<int>(groups_.size()); }
  const PortGroup& group(int index) const { return groups_[index]; }

 private:
  struct Free {
    void operator()(std::uint32_t* table) const { std::free(table); }
  };

  std::vector<PortGroup> groups_;
  int everyPort_ = kNoGroup;
  // By port number: 0, or the index of the group on that port plus one,
  // with kAnyEnding added for a PORT* group. From calloc, whose large blocks
  // come zeroed from the system: a run touches only the pages of the ports
  // it looks up, not all 256 KiB.
  std::unique_ptr<std::uint32_t[], Free> byPort_;
};

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_PORT_TABLE_H_

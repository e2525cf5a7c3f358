#ifndef PROXYSORT_OUTPUT_WRITER_H_
#define PROXYSORT_OUTPUT_WRITER_H_

#include <array>
#include <cstdint>
#include <span>

#include "base/byte_sink.h"
#include "base/proxy_checker.h"
#include "grouping/record_table.h"
#include "output/list_format.h"

namespace proxysort {

// Writes one line per record, in table order, each handed to `out` in one
// piece: `shape`'s head, "a.b.c.d", its text between, the port, its tail
// and CR LF ("a.b.c.d:port" + CR LF for the plain shape). Returns false at
// the first line that `out` refuses. The shape's texts must be short, as
// lineShapeOf makes them.
bool writeGroup(ByteSink& out, std::span<const AddressRecord> records,
                std::uint16_t port, const LineShape& shape);

// As writeGroup, each line with the time of its record, ms[i] for
// records[i] (the spans are the same size), after shape.timeLead and before
// shape.tail.
bool writeTimedGroup(ByteSink& out, std::span<const AddressRecord> records,
                     std::span<const std::uint32_t> ms, std::uint16_t port,
                     const LineShape& shape);

// One group of a whole list: its records in order, its port, and after a
// check each record's time (ms[i] for records[i]) and, where lines say it,
// its proxy's kind (kinds[i]); empty: none.
struct GroupLines {
  std::span<const AddressRecord> records;
  std::uint16_t port = 0;
  std::span<const std::uint32_t> ms;
  std::span<const CheckKind> kinds;
};

// The shapes of a whole list's lines: lines[0] for every line, or for a
// group with kinds, lines[k] for the line of a proxy of kind k.
struct ListShape {
  std::array<LineShape, kCheckKinds> lines;
  bool kindColumn = false;  // a csv header names the kind's column
};

// Writes a whole list in `format`: its header, every group's lines as
// writeGroup or writeTimedGroup writes them, each in its kind's shape where
// the group has kinds (the last line of all with its lastTail), and its
// footer. Returns false at the first line that `out` refuses.
bool writeList(ByteSink& out, std::span<const GroupLines> groups,
               ListFormat format, const ListShape& shape);

// The bytes writeList would write.
std::uint64_t listBytes(std::span<const GroupLines> groups, ListFormat format,
                        const ListShape& shape);

}  // namespace proxysort

#endif  // PROXYSORT_OUTPUT_WRITER_H_

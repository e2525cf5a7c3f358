#ifndef PROXYSORT_OUTPUT_WRITER_H_
#define PROXYSORT_OUTPUT_WRITER_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "base/byte_sink.h"
#include "base/proxy_checker.h"
#include "grouping/record_table.h"
#include "output/list_format.h"

namespace proxysort {

// Writes one line per record, in table order, each handed to `out` in one
// piece: `shape`'s head, "a.b.c.d", its text between, the port, its tail
// and its line end ("a.b.c.d:port" + CR LF for the plain shape). Returns
// false at the first line that `out` refuses. The shape's texts must be
// short, as lineShapeOf makes them.
bool writeGroup(ByteSink& out, std::span<const AddressRecord> records,
                std::uint16_t port, const LineShape& shape);

// One group of a whole list: its records in order and, beside them, what
// else its lines say, column by column (a column's i-th value is that of
// records[i]); an empty column: none for the group.
struct GroupLines {
  std::span<const AddressRecord> records;
  std::uint16_t port = 0;                       // each line's, unless `ports`
  std::span<const std::uint16_t> ports;         // each record's own port
  std::span<const std::uint32_t> ms;            // the time each took to answer
  std::span<const CheckKind> kinds;             // the kind each answered in
  std::span<const std::string_view> kindNames;  // the kind each entry names;
                                                // empty text: none
  std::span<const std::string_view> anonymity;
  std::span<const std::string_view> country;
  std::span<const std::string_view> user;
  std::span<const std::string_view> password;
};

// Writes a whole list in `layout`: its header, every group's lines as
// appendLine writes them (a line without a kind, in `kinds` or `kindNames`, has
// layout.scheme where its format has a scheme; a field
// whose column the group lacks is 0 or empty), the last line of all as
// the list's last, and its footer. Returns false at the first line that
// `out` refuses.
bool writeList(ByteSink& out, std::span<const GroupLines> groups,
               const ListLayout& layout);

// The bytes writeList would write.
std::uint64_t listBytes(std::span<const GroupLines> groups,
                        const ListLayout& layout);

}  // namespace proxysort

#endif  // PROXYSORT_OUTPUT_WRITER_H_

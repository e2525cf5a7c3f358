#ifndef PROXYSORT_OUTPUT_WRITER_H_
#define PROXYSORT_OUTPUT_WRITER_H_

#include <span>

#include "grouping/port_group.h"
#include "grouping/record_table.h"
#include "output/byte_sink.h"

namespace proxysort {

// Writes one line "a.b.c.d" + group.suffix + CR LF per record, in table
// order, each handed to `out` in one piece. Returns false at the first line
// that `out` refuses. A suffix is cut to 8 bytes.
bool writeGroup(ByteSink& out, std::span<const AddressRecord> records,
                const PortGroup& group);

}  // namespace proxysort

#endif  // PROXYSORT_OUTPUT_WRITER_H_

#ifndef PROXYSORT_OUTPUT_WRITER_H_
#define PROXYSORT_OUTPUT_WRITER_H_

#include <cstdint>
#include <span>

#include "base/byte_sink.h"
#include "grouping/record_table.h"

namespace proxysort {

// Writes one line "a.b.c.d:port" + CR LF per record, in table order, each
// handed to `out` in one piece. Returns false at the first line that `out`
// refuses.
bool writeGroup(ByteSink& out, std::span<const AddressRecord> records,
                std::uint16_t port);

}  // namespace proxysort

#endif  // PROXYSORT_OUTPUT_WRITER_H_

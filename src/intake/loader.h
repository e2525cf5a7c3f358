#ifndef PROXYSORT_INTAKE_LOADER_H_
#define PROXYSORT_INTAKE_LOADER_H_

#include "base/byte_source.h"
#include "intake/entry_table.h"

namespace proxysort {

// Reads `in` through a fixed buffer, decoded by TextDecoder (a byte order
// mark at the start: UTF-8's skipped, UTF-16 turned into UTF-8), up to its
// end or its first 0x1A byte, and stores each token (bytes between space, tab,
// LF, VT, FF or CR) in its own slot of `table`, after the slots already there.
// The end of `in` ends a token. A token's text ends at its first zero byte and
// is cut to kMaxTokenBytes. A read error looks like the end; the caller asks
// `in` about it. Where the table has no room for a token, reading stops
// there; the caller asks the table's failure().
void readEntries(ByteSource& in, EntryTable& table);

// Ends loading: adds the empty slot of the final, failed read after the
// tokens. Returns lastSlot, the number of tokens stored; -1 when loading
// failed for want of room, or this slot found none.
int endEntries(EntryTable& table);

// One input alone: clears `table`, reads `in` into it and ends loading.
// Returns lastSlot, or -1 as endEntries.
int loadEntries(ByteSource& in, EntryTable& table);

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_LOADER_H_

#ifndef PROXYSORT_FILTER_EXCLUDE_LIST_H_
#define PROXYSORT_FILTER_EXCLUDE_LIST_H_

#include <string>
#include <string_view>

#include "filter/range_table.h"

namespace proxysort {

// Adds to `table`, with mark 1, the addresses (a.b.c.d) and ranges
// (a.b.c.d/N, N 0 to 32; the address's bits past the prefix are ignored)
// that `text` holds, one a line (LF or CR LF), after a UTF-8 byte order
// mark if it starts with one. "#" and ";" start a comment,
// at the start of a line or after its entry; blank lines and blanks around
// an entry are allowed. A field is decimal digits, 0 to 255, leading zeros
// allowed (010 is 10), as entries are read. Stops at the first line that is
// neither, returns false and leaves in `err` "LINE: 'TEXT' is not an
// address or a range"; `table` then holds the lines before it. Does not seal
// `table`.
bool readExcludeList(std::string_view text, RangeTable* table,
                     std::string* err);

}  // namespace proxysort

#endif  // PROXYSORT_FILTER_EXCLUDE_LIST_H_

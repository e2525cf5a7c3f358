#ifndef PROXYSORT_FUZZ_CHECK_LIST_H_
#define PROXYSORT_FUZZ_CHECK_LIST_H_

#include <string>
#include <string_view>

namespace proxysort {

// Runs the tool's stages on `input` as the content of "incoming.txt", in
// memory, and checks what must hold for every input: well-formed lines in
// group and address order, the output coming back unchanged when fed in,
// the hint counting the entries that only the lenient rule writes, each
// format, trying the proxies on a pretend network (no socket), a proxy's
// reply judged alike whole and a byte at a time, an HTTP reply read alike
// whole and a byte at a time, and the same output for
// the tokens of the decoded text in reverse order.
// Returns "" when all hold, else what broke.
std::string checkProxyList(std::string_view input);

}  // namespace proxysort

#endif  // PROXYSORT_FUZZ_CHECK_LIST_H_

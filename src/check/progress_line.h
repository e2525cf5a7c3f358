#ifndef PROXYSORT_CHECK_PROGRESS_LINE_H_
#define PROXYSORT_CHECK_PROGRESS_LINE_H_

#include <cstddef>
#include <string>

#include "check/check_rules.h"
#include "check/socket_checker.h"

namespace proxysort {

// Columns assumed for a terminal that does not say how wide it is.
inline constexpr int kUnknownWidthColumns = 80;

// How many columns a line may take on a terminal `columns` wide: one fewer,
// so the cursor never wraps to the next line. A width of 0 (or less), which
// is unknown, counts as kUnknownWidthColumns.
std::size_t lineRoom(int columns);

// True once the rate so far says something of the rest: a whole timeout
// (at least 2 s) has passed, so the silent proxies of the first round have
// their verdict beside the ones refused at once, and verdicts are in for as
// many proxies as `rules` tries at once, or for one in twenty of the list
// if that is fewer (and always for at least one).
bool estimateShown(const CheckProgress& progress, const CheckRules& rules);

// "proxysort: tried 120 of 4000, 80 answered, about 1 min 5 s left", the
// estimate only where estimateShown(), cut to `room` characters.
std::string progressLine(const CheckProgress& progress, const CheckRules& rules,
                         std::size_t room);

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_PROGRESS_LINE_H_

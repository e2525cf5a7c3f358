#ifndef PROXYSORT_CHECK_ANSWERING_H_
#define PROXYSORT_CHECK_ANSWERING_H_

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/proxy_checker.h"
#include "grouping/record_table.h"

namespace proxysort {

// What trying the proxies found: each distinct proxy is counted once.
struct CheckCounts {
  int tried = 0;
  int answered = 0;
  int refused = 0;
  int timedOut = 0;
  int wrong = 0;
  int otherPage = 0;         // gave a page or tunnel other than the one asked
  int password = 0;          // asked for a password
  int unreachable = 0;       // no route from here: nothing known of them
  int fieldAbove255 = 0;     // lines with a field above 255, never tried
  int notPublic = 0;         // lines of private addresses, not asked for
  int nowhere = 0;           // lines of addresses no proxy can be at
  int silentLines = 0;       // lines left out for proxies that did not answer
  int unreachableLines = 0;  // lines left out for proxies not reached
  int notTriedLines = 0;     // lines left out once enough proxies answered
  std::array<int, kCheckKinds> answeredAs{};  // by CheckKind: the kinds found
  // With a judge: the proxies that answered, by Anonymity (kUnjudged none).
  std::array<int, 4> byAnonymity{};
  int lessHiddenLines = 0;  // lines left out as less hidden than asked
};

// What each group keeps: the milliseconds each of its records kept took to
// answer, the kind it answered in and how well it hides its user, in order;
// as many as it keeps.
struct KeptGroups {
  std::vector<std::vector<std::uint32_t>> ms;
  std::vector<std::vector<CheckKind>> kinds;
  std::vector<std::vector<Anonymity>> anonymity;
};

// Leaves in each of `groups` (ordered records, group g written with port
// ports[g]) only the records of proxies that `checker` finds answering, in
// their order, first in the group, and says in `kept` how many each keeps.
// Each distinct address and port is tried once. Left out untried: a record
// with a field outside 0 to 255, one whose address no proxy can be at
// (scopeOf), and unless `tryPrivate` one of a private address. A group g
// whose records each have their own port has them in recordPorts[g]
// (recordPorts[g][i] for groups[g][i]), which is kept in step with the
// records; an absent or empty recordPorts[g]: ports[g] for all. So is
// recordWays[g], the way each record's entry names (ProxyTarget::way),
// where given. A proxy that answered less hidden than `atLeast` is left out
// too. Returns false, the groups as they were, when the checker fails.
bool keepAnswering(std::span<const std::span<AddressRecord>> groups,
                   std::span<const std::uint16_t> ports, ProxyChecker& checker,
                   bool tryPrivate, KeptGroups* kept, CheckCounts* counts,
                   std::span<const std::span<std::uint16_t>> recordPorts = {},
                   std::span<const std::span<const TryWay*>> recordWays = {},
                   Anonymity atLeast = Anonymity::kUnjudged);

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_ANSWERING_H_

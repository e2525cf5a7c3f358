#ifndef PROXYSORT_GROUPING_PORT_GROUP_H_
#define PROXYSORT_GROUPING_PORT_GROUP_H_

#include <cstdint>

namespace proxysort {

// One output group: the entries on one port, written with ":port".
struct PortGroup {
  std::uint16_t port;  // 1 to kMaxPort
  // False: the port text's leading digits must be the number `port` (80
  // takes 80, 080 and 80@x, not 8080). True: the port text need only begin
  // with `port`'s digits (80 takes 80, 8000 and 8081).
  bool anyEnding;
};

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_PORT_GROUP_H_

#ifndef PROXYSORT_GROUPING_PORT_GROUP_H_
#define PROXYSORT_GROUPING_PORT_GROUP_H_

#include <cstdint>

namespace proxysort {

// One output group: the entries on one port, written with ":port", or
// the entries on every port, each written with its own.
struct PortGroup {
  std::uint16_t port;  // 1 to kMaxPort; 0 for an everyPort group
  // False: the port text's leading digits must be the number `port` (80
  // takes 80, 080 and 80@x, not 8080). True: the port text need only begin
  // with `port`'s digits (80 takes 80, 8000 and 8081).
  bool anyEnding;
  // True ("*" in a port list): takes every port text that is a port, 1 to
  // kMaxPort with or without leading zeros, and nothing after it but an
  // "@" part; its entries are written with that port.
  bool everyPort = false;
};

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_PORT_GROUP_H_

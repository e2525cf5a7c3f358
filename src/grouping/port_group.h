#ifndef PROXYSORT_GROUPING_PORT_GROUP_H_
#define PROXYSORT_GROUPING_PORT_GROUP_H_

#include <string_view>

namespace proxysort {

// One output group: the digits a port text must begin with, and the suffix
// written after each of its addresses (at most eight bytes; more are not
// written).
struct PortGroup {
  std::string_view digits;
  std::string_view suffix;
};

}  // namespace proxysort

#endif  // PROXYSORT_GROUPING_PORT_GROUP_H_

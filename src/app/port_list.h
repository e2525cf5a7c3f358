#ifndef PROXYSORT_APP_PORT_LIST_H_
#define PROXYSORT_APP_PORT_LIST_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grouping/port_group.h"

namespace proxysort {

// Reads a port list, the groups of a run in output order: items separated by
// commas, each a port (1 to kMaxPort, decimal, no sign, no leading zero),
// followed by "*" for a group that takes every port text beginning with its
// digits, and last, where given, "*" alone: the group that takes every
// entry on a port that the items before it did not (PortGroup::everyPort).
// Returns false, with `err` naming the item and what is wrong with it, for
// an empty list or item, a port out of range or with a leading zero, a "*"
// item that is not the last, anything else, or a port given twice; `groups`
// is then unspecified.
bool readPortList(std::string_view list, std::vector<PortGroup>* groups,
                  std::string* err);

// The port list that readPortList reads as `groups`: "8080*,80*,3128*".
std::string portListText(std::span<const PortGroup> groups);

// The name of `group` in messages: "8080", or "*" for every port.
std::string groupName(const PortGroup& group);

}  // namespace proxysort

#endif  // PROXYSORT_APP_PORT_LIST_H_

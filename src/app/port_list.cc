#include "app/port_list.h"

#include <algorithm>
#include <cstdint>

#include "base/port.h"

namespace proxysort {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What is wrong with the port text `digits`, or "" when it is a port.
std::string problemWith(std::string_view digits) {
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) {
    return "is not a port";
  }
  if (digits.size() > 1 && digits[0] == '0') return "has a leading zero";
  std::uint32_t port = 0;
  for (const char digit : digits.substr(0, 6)) port = port * 10 + (digit - '0');
  if (port == 0 || port > kMaxPort) {
    return "is not a port from 1 to " + std::to_string(kMaxPort);
  }
  return "";
}

// "'ITEM' in the port list " and what is wrong with it. Built by appending:
// GCC 12 warns wrongly about "literal" + std::string under -O2.
std::string itemProblem(std::string_view item, std::string_view problem) {
  std::string text = "'";
  text.append(item).append("' in the port list ").append(problem);
  return text;
}

bool readItem(std::string_view item, PortGroup* group, std::string* err) {
  const bool anyEnding = !item.empty() && item.back() == '*';
  const std::string_view digits = item.substr(0, item.size() - anyEnding);
  if (const std::string problem = problemWith(digits); !problem.empty()) {
    *err = itemProblem(item, problem);
    return false;
  }
  std::uint32_t port = 0;
  for (const char digit : digits) port = port * 10 + (digit - '0');
  *group = {static_cast<std::uint16_t>(port), anyEnding};
  return true;
}

}  // namespace

std::string groupName(const PortGroup& group) {
  return group.everyPort ? "*" : std::to_string(group.port);
}

std::string portListText(std::span<const PortGroup> groups) {
  std::string text;
  for (const PortGroup& group : groups) {
    if (!text.empty()) text += ',';
    text += groupName(group);
    if (group.anyEnding) text += '*';
  }
  return text;
}

bool readPortList(std::string_view list, std::vector<PortGroup>* groups,
                  std::string* err) {
  groups->clear();
  if (list.empty()) {
    *err = "the port list is empty";
    return false;
  }
  std::vector<bool> seen(kMaxPort + 1);
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    const std::string_view item = list.substr(from, comma - from);
    if (item.empty()) {
      *err = std::string("an empty item in the port list '")
                 .append(list)
                 .append("'");
      return false;
    }
    if (item == "*") {
      if (comma != list.size()) {
        *err = "'*' in the port list must be its last item";
        return false;
      }
      groups->push_back({0, false, true});
      break;
    }
    PortGroup group;
    if (!readItem(item, &group, err)) return false;
    if (seen[group.port]) {
      *err = itemProblem(item, "repeats port " + std::to_string(group.port));
      return false;
    }
    seen[group.port] = true;
    groups->push_back(group);
    from = comma + 1;
  }
  return true;
}

}  // namespace proxysort

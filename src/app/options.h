#ifndef PROXYSORT_APP_OPTIONS_H_
#define PROXYSORT_APP_OPTIONS_H_

#include <span>
#include <string>
#include <vector>

#include "app/proxy_list.h"
#include "check/check_rules.h"
#include "grouping/port_group.h"

namespace proxysort {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The operand that names a standard stream.
inline constexpr const char* kStandardStream = "-";

// What a run reads and writes, and how much it tells.
struct Options {
  std::vector<std::string> inputs;  // in the order given; kStandardStream
  std::string output;               // or kStandardStream
  bool createInput = false;  // only the default input is created when missing
  std::vector<PortGroup> groups;  // in output order
  ListRules rules;                // its checker is the driver's to set
  bool check = false;  // try each proxy; write only those that answer
  CheckRules checkRules;
  bool verbose = false;
  std::vector<std::string> excludeFiles;  // -x, in the order given
  std::string geoip;  // --geoip; empty: looked for where a country needs it
  // A country list or --geoip: a database is opened. The lists themselves
  // are in rules.addresses.
  bool geoipWanted = false;
};

// Reads the arguments that follow the program's name. Returns -1, with
// `options` filled, when the tool is to run. Otherwise returns the exit
// status and leaves in `message` what to show: for kExitSuccess the help or
// the version (standard output), for kExitUsage what was wrong and where to
// look (standard error). Opens nothing.
int readFlags(std::span<const std::string> args, Options* options,
              std::string* message);

}  // namespace proxysort

#endif  // PROXYSORT_APP_OPTIONS_H_

#ifndef PROXYSORT_TESTING_URL_HOST_MESSAGES_H_
#define PROXYSORT_TESTING_URL_HOST_MESSAGES_H_

// What the tool says of a check URL's host that no proxy is asked for, as
// the reader's tests and the command line's expect it.

#include <string>

namespace proxysort {

inline std::string privateHost(const std::string& host) {
  return "the check URL's host '" + host +
         "' is a private address; --private allows it";
}

inline std::string ownMachine(const std::string& host) {
  return "the check URL's host '" + host +
         "' names the proxy's own machine; --private allows it";
}

inline std::string nowhere(const std::string& host) {
  return "the check URL's host '" + host +
         "' is in 0.0.0.0/8, multicast or reserved space, which no proxy can "
         "reach, even with --private";
}

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_URL_HOST_MESSAGES_H_

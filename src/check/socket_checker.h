#ifndef PROXYSORT_CHECK_SOCKET_CHECKER_H_
#define PROXYSORT_CHECK_SOCKET_CHECKER_H_

#include <chrono>
#include <functional>
#include <span>

#include "base/proxy_checker.h"
#include "check/check_rules.h"
#include "platform/status.h"

namespace proxysort {

// How far the trying has come.
struct CheckProgress {
  int tried = 0;  // with a verdict
  int total = 0;
  int answered = 0;
  std::chrono::steady_clock::duration elapsed{};
  bool done = false;  // the last report of the run, whatever its end
};

// Tries proxies over TCP as `rules` say: non-blocking sockets on one thread,
// up to rules.jobs at once and never more than `openFiles` sockets. Where the
// system runs out of sockets anyway, it tries fewer at once instead of
// counting a proxy as dead. check() fails when no proxy could be reached
// for want of a route from this machine: that is an outage, not a verdict.
class SocketChecker : public ProxyChecker {
 public:
  using Report = std::function<void(const CheckProgress&)>;

  // `report`, when set, is called about four times a second while trying,
  // and once, done, at its end. Before the first proxy is tried, an http
  // URL's page is fetched directly (fetchPageRule; private addresses with
  // `tryPrivate`); where that fails, check() fails.
  SocketChecker(const CheckRules& rules, int openFiles, Report report,
                bool tryPrivate = false)
      : rules_(rules),
        openFiles_(openFiles),
        report_(std::move(report)),
        tryPrivate_(tryPrivate) {}

  bool check(std::span<const ProxyTarget> targets,
             std::span<ProxyResult> results) override;

  // Why check() failed.
  const Status& status() const { return status_; }

 private:
  CheckRules rules_;  // its page made before the first proxy is tried
  int openFiles_;
  bool reachedAny(std::span<const ProxyResult> results);
  // Tries `targets` as `rules` say.
  bool checkBatch(const CheckRules& rules, std::span<const ProxyTarget> targets,
                  std::span<ProxyResult> results);

  Report report_;
  bool tryPrivate_;
  bool pageKnown_ = false;
  Status status_;
};

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_SOCKET_CHECKER_H_

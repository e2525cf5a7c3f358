#ifndef PROXYSORT_CHECK_PROBE_H_
#define PROXYSORT_CHECK_PROBE_H_

#include <string>
#include <string_view>

#include "check/check_rules.h"

namespace proxysort {

// The requests of one way of trying proxies, made once for every proxy: in
// `kind`, to reach what `rules` ask (its kind is not looked at), offering
// its credentials where it has any; HTTP through a CONNECT tunnel where they
// ask for one (tunnel).
class ProbeScript {
 public:
  ProbeScript(const CheckRules& rules, CheckKind kind);

  // What a proxy is sent first.
  const std::string& opening() const;

 private:
  friend class Probe;
  CheckKind kind_;
  bool hasUrl_;
  bool secure_;
  std::string opening_;   // the HTTP request, or the SOCKS greeting or CONNECT
  std::string connect_;   // SOCKS5's CONNECT, after its greeting
  std::string login_;     // SOCKS5's username and password; or empty
  bool offersLogin_;      // credentials are offered
  std::string tunneled_;  // the request through a tunnel; or empty
};

// The conversation with one proxy, judged from the bytes it sends back:
// the opening request, then, as each reply is taken, the next request or
// the verdict.
class Probe {
 public:
  enum class Step { kMore, kAnswered, kWrong, kPassword };

  explicit Probe(const ProbeScript& script);

  // Takes bytes the proxy sent, in order. kMore: more are needed, after
  // `*next` is sent when it is not empty. kAnswered, kWrong or kPassword
  // (the proxy asked for one): the verdict, final; bytes beyond the last
  // needed are not looked at.
  Step receive(std::string_view bytes, std::string_view* next);

  // Whether the proxy has replied in the kind tried: a kWrong then is its
  // no, not a sign that it speaks another kind.
  bool spokeItsKind() const { return spoke_; }

 private:
  enum class Phase {
    kStatus,       // the HTTP proxy's own
    kConnectHead,  // the rest of a 2xx to CONNECT
    kPageStatus,   // the page's, through a tunnel
    kSocks5Greeting,
    kSocks5Login,
    kSocks5Reply,
    kSocks4Reply
  };

  Step judge(std::string_view* next);
  Step proxyStatus(std::string_view* next);
  Step afterConnect(std::string_view* next);
  Step afterTunnel(std::string_view* next);
  Step afterGreeting(std::string_view* next);

  const ProbeScript& script_;
  Phase phase_;
  std::string held_;  // what the current reply has brought so far
  bool spoke_ = false;
};

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_PROBE_H_

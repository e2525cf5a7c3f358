#ifndef PROXYSORT_CHECK_PROBE_H_
#define PROXYSORT_CHECK_PROBE_H_

#include <optional>
#include <string>
#include <string_view>

#include "check/check_rules.h"
#include "check/http_reply.h"
#include "check/tls_hello.h"

namespace proxysort {

// The requests of one way of trying proxies, made once for every proxy: in
// `kind`, to reach what `rules` ask (its kind is not looked at), offering
// its credentials where it has any; HTTP through a CONNECT tunnel where they
// ask for one (tunnel). A page asked for is judged by rules.page; through a
// tunnel to an https URL goes a TLS hello made of rules.hello; with a judge
// every request carries rules.token in its User-Agent.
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
  std::string hello_;     // the TLS hello through a tunnel; or empty
  PageRule page_;         // what a page must be, with a URL
  bool getsPage_;         // an HTTP proxy's own reply to GET is the page
};

// The request for the http URL of `rules`, as a server is sent it through a
// tunnel, or directly: its path, Host, User-Agent and Connection: close.
std::string pageRequest(const CheckRules& rules);

// The conversation with one proxy, judged from the bytes it sends back:
// the opening request, then, as each reply is taken, the next request or
// the verdict.
class Probe {
 public:
  enum class Step { kMore, kAnswered, kWrong, kPassword, kOtherPage };

  explicit Probe(const ProbeScript& script);

  // Takes bytes the proxy sent, in order. kMore: more are needed, after
  // `*next` is sent when it is not empty. kAnswered, kWrong or kPassword
  // (the proxy asked for one): the verdict, final; bytes beyond the last
  // needed are not looked at. kOtherPage: the proxy gave a 2xx page, or
  // opened a tunnel, but not to what was asked (see ProbeScript).
  Step receive(std::string_view bytes, std::string_view* next);

  // Says the proxy closed the connection: the verdict, which is kWrong but
  // for a page whose body runs until the close.
  Step closed();

  // With a judge, once the verdict is kAnswered: how well the proxy hides
  // its user.
  Anonymity anonymity() const { return anonymity_; }

  // Whether the proxy has replied in the kind tried: a kWrong then is its
  // no, not a sign that it speaks another kind.
  bool spokeItsKind() const { return spoke_; }

 private:
  enum class Phase {
    kStatus,       // the HTTP proxy's own
    kConnectHead,  // the rest of a 2xx to CONNECT
    kPage,         // the page: the proxy's reply to GET, or through a tunnel
    kServerHello,  // a TLS server's reply to the hello, through a tunnel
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
  void readPage();
  Step startPage();
  Step page(HttpReply::State state);

  const ProbeScript& script_;
  Phase phase_;
  std::string held_;  // what the current reply has brought so far
  bool spoke_ = false;
  std::optional<HttpReply> reply_;  // in kPage
  ServerHelloReader serverHello_;
  Anonymity anonymity_ = Anonymity::kUnjudged;
};

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_PROBE_H_

#ifndef PROXYSORT_CHECK_CHECK_RULES_H_
#define PROXYSORT_CHECK_CHECK_RULES_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/proxy_checker.h"
#include "check/page_rule.h"
#include "check/tls_hello.h"
#include "filter/address_scope.h"

namespace proxysort {

// "http, socks4, socks5, any": what -c takes, for messages and help.
inline constexpr const char* kCheckKindNames = "http, socks4, socks5, any";

// What a proxy must reach for the user to count as answering.
struct CheckUrl {
  bool secure = false;     // https: a tunnel to host:port is enough
  std::string host;        // a name or a dotted IPv4 address, as given
  bool isAddress = false;  // host is an address: these are its bytes
  std::array<std::uint8_t, 4> address{};
  std::uint16_t port = 80;
  std::string path = "/";  // with its query; never empty
};

// How long a proxy may take unless told.
inline constexpr std::chrono::milliseconds kDefaultTimeout{5000};

// How proxies are tried.
struct CheckRules {
  // The kinds each proxy is tried in, side by side, each on a connection of
  // its own; where several answer, the first here keeps it. Never empty.
  std::vector<CheckKind> kinds = {CheckKind::kHttp};
  // Whether -c named the kinds: then they are tried whatever kind an entry
  // names.
  bool kindGiven = false;
  // The credentials offered, where either is not empty: HTTP Basic, SOCKS5
  // username and password (RFC 1929), SOCKS4 user id (the user).
  std::string user;
  std::string password;
  bool hasUrl = false;
  CheckUrl url;
  // What an http URL's reply must be. Before any proxy is tried, the
  // driver makes it from the URL's page fetched directly, unless it holds
  // a text to expect already (kExpect).
  PageRule page;
  // The URL is a judge page: each proxy's reply is read for how well it
  // hides its user, and those less hidden than `atLeast` are not kept.
  bool judge = false;
  Anonymity atLeast = Anonymity::kUnjudged;
  // The run's own, drawn by the driver: the token a judge must show back
  // (in the User-Agent of every request), and the random bytes of the TLS
  // hello sent through a tunnel to an https URL.
  std::string token;
  HelloBytes hello;
  // HTTP proxies are tried with CONNECT, as tunnelling clients (proxychains)
  // use them: to the URL's host and port, else to invalid:443.
  bool tunnel = false;
  std::chrono::milliseconds timeout = kDefaultTimeout;  // per proxy, all told
  int jobs = 0;   // at once; 0 until the command line is read
  int first = 0;  // trying stops once this many have answered; 0: never
};

// Proxies tried at once unless told (bench/README says why this many), the
// most that may be asked, and the longest timeout.
inline constexpr int kDefaultJobs = 1000;
inline constexpr int kMaxJobs = 1'000'000;
inline constexpr int kMaxTimeoutSeconds = 3600;

// Sets rules->kinds to the kind named `name`, or for "any" to every kind
// in the order that keeps a proxy speaking several in its most useful one:
// HTTP, SOCKS5, SOCKS4; marks them given (kindGiven). False, `rules`
// unchanged, for any other name.
bool readCheckKind(std::string_view name, CheckRules* rules);

// The name of `kind`, as written in URLs and proxychains lines.
std::string_view checkKindName(CheckKind kind);

// The name of `level`, as lines and messages write it: "transparent",
// "anonymous", "elite"; empty for kUnjudged.
std::string_view anonymityName(Anonymity level);

// Reads "http://HOST[:PORT][/PATH]" or "https://..." (HOST a name of up to
// 255 bytes, or a dotted IPv4 address: four fields of 0 to 255 without
// leading zeros; PORT 1 to 65535). A fragment is left out. Returns false,
// `url` unchanged and the reason in `err` when given, for anything else (no
// host, another scheme, a user, a space or control byte, a host that
// systems read as a number of their own way: one whose last label is
// digits or 0x and hex digits, other than such an address, as 010.1.1.1,
// 1.2.3, 127.1, 0x7f.0.0.1, 2130706433).
bool readCheckUrl(std::string_view text, CheckUrl* url,
                  std::string* err = nullptr);

// Where a proxy asked for `url`'s host takes the request: the scope of its
// address; for localhost and names under .localhost (any case, trailing
// dots too), which stand for the proxy's own machine, that of a loopback
// address; kPublic for any other name.
AddressScope hostScope(const CheckUrl& url);

// Whether proxies may be asked for `url`'s host: a public one, or with
// `tryPrivate` a private one too; never one where no proxy can reach.
// Returns false, with a message that names the host in `err`, for others.
bool mayAskFor(const CheckUrl& url, bool tryPrivate, std::string* err);

// Reads decimal seconds ("5", "0.5"), above 0 and at most
// kMaxTimeoutSeconds, to the millisecond (rounded up, so 0.0001 is 1 ms).
// Returns false, `timeout` unchanged, for anything else.
bool readTimeout(std::string_view text, std::chrono::milliseconds* timeout);

// Reads a count of proxies tried at once, 1 to kMaxJobs. Returns false,
// `jobs` unchanged, for anything else.
bool readJobs(std::string_view text, int* jobs);

// The most that --first takes.
inline constexpr int kMaxFirst = 1'000'000;

// Reads how many answering proxies end the trying, 1 to kMaxFirst. Returns
// false, `first` unchanged, for anything else.
bool readFirst(std::string_view text, int* first);

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_CHECK_RULES_H_

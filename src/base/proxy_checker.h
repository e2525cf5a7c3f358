#ifndef PROXYSORT_BASE_PROXY_CHECKER_H_
#define PROXYSORT_BASE_PROXY_CHECKER_H_

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace proxysort {

// The protocols a proxy may speak, as it is tried in them.
enum class CheckKind : std::uint8_t { kHttp, kSocks4, kSocks5 };
inline constexpr int kCheckKinds = 3;

// How one proxy is tried beyond the checker's own rules, as its entry
// says: in the kind it names (unless the kinds were given), offering its
// credentials.
struct TryWay {
  std::optional<CheckKind> kind;  // none: HTTP, or the kinds given
  std::string user;
  std::string password;

  // Ordered by kind (none first), user, password. Written out: libc++ 14
  // has no <=> for std::optional.
  bool operator==(const TryWay&) const = default;
  bool operator<(const TryWay& other) const {
    const int mine = kind ? static_cast<int>(*kind) : -1;
    const int theirs = other.kind ? static_cast<int>(*other.kind) : -1;
    if (mine != theirs) return mine < theirs;
    if (user != other.user) return user < other.user;
    return password < other.password;
  }
};

// A proxy as it is tried: an IPv4 address (its first field in the high
// byte), a port, and the way its entry names, if any (a TryWay that
// outlives the trying; proxies with the same one share it).
struct ProxyTarget {
  std::uint32_t address;
  std::uint16_t port;
  const TryWay* way = nullptr;

  auto operator<=>(const ProxyTarget&) const = default;
};

// What became of trying one proxy.
enum class Verdict : std::uint8_t {
  kAnswered,     // it did what was asked within the time allowed
  kRefused,      // the connection was refused or could not be made
  kTimedOut,     // no connection, or not the whole answer, in time
  kWrong,        // it closed, or answered in another protocol or with a no
  kOtherPage,    // it gave a page, or a tunnel, other than the one asked for
  kPassword,     // it asked for a password (HTTP 407, SOCKS5 authentication)
  kUnreachable,  // this machine has no route to it: nothing is known of it
  kNotTried,     // the trying stopped before it, enough having answered
};

// How much a proxy that reached a judge page told it of its user, from
// least hidden to most; kUnjudged where no judge was asked.
enum class Anonymity : std::uint8_t {
  kUnjudged,
  kTransparent,  // the page shows the user's address
  kAnonymous,    // it shows a header that proxies add, not the address
  kElite,        // it shows neither
};

// A proxy's verdict, and for one that answered the kind it answered in,
// the whole time it took, from the start of the connection that answered to
// the last byte needed, in whole milliseconds, and with a judge how well it
// hides its user.
struct ProxyResult {
  Verdict verdict;
  std::uint32_t ms;
  CheckKind kind = CheckKind::kHttp;
  Anonymity anonymity = Anonymity::kUnjudged;
};

// What tries proxies: sockets, or a table in tests.
class ProxyChecker {
 public:
  virtual ~ProxyChecker() = default;

  // Tries each of `targets`, each once, and sets results[i] for
  // targets[i] (the spans are the same size), or leaves it kNotTried where
  // the trying stopped early (CheckRules::first). Returns false, `results`
  // incomplete, when the trying itself failed; its owner knows why.
  virtual bool check(std::span<const ProxyTarget> targets,
                     std::span<ProxyResult> results) = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_BASE_PROXY_CHECKER_H_

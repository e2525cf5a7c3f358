#ifndef PROXYSORT_CHECK_JUDGE_PAGE_H_
#define PROXYSORT_CHECK_JUDGE_PAGE_H_

// What a judge page (one that shows the request it received) says of the
// request: the address it came from and the headers a proxy added. Two
// shapes are common: lines of server variables ("REMOTE_ADDR = 1.2.3.4",
// "HTTP_VIA = 1.1 squid") and a JSON document ({"origin": "1.2.3.4",
// "headers": {"Via": "1.1 squid"}}). Both are read as text, never parsed
// whole: a page of any other shape reads as showing nothing.

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/proxy_checker.h"

namespace proxysort {

// The headers that proxies add to say who their user is or that they are
// proxies, lower case, in the spelling of HTTP ("x-forwarded-for"); the
// README lists them.
inline constexpr std::string_view kProxyHeaders[] = {
    "via",
    "forwarded",
    "forwarded-for",
    "x-forwarded",
    "x-forwarded-for",
    "x-forwarded-host",
    "x-forwarded-server",
    "x-real-ip",
    "client-ip",
    "x-client-ip",
    "x-cluster-client-ip",
    "true-client-ip",
    "proxy-client-ip",
    "wl-proxy-client-ip",
    "x-originating-ip",
    "x-remote-ip",
    "x-remote-addr",
    "x-proxy-id",
    "x-proxy-connection",
    "proxy-connection",
    "x-via",
    "x-bluecoat-via",
    "x-coming-from",
    "coming-from",
    "xroxy-connection",
};

// A set of kProxyHeaders: bit i for kProxyHeaders[i].
using ProxyHeaders = std::uint32_t;
static_assert(std::size(kProxyHeaders) <= 32);

// The address the page says the request came from, as dotted IPv4 text:
// the address that the value of the first field named REMOTE_ADDR (any
// case, '-' for '_') or "origin" starts with ("1.2.3.4, 5.6.7.8", as
// httpbin lists them, gives the first; "::ffff:1.2.3.4", an IPv4 client as
// a server of both versions sees it, 1.2.3.4), a name being followed by ':'
// or '=' with blanks and quotes around. A field whose value starts with no
// IPv4 address (an IPv6 one) is passed over; empty when none has one.
std::string originOf(std::string_view page);

// Whether `page` has a field named REMOTE_ADDR or "origin" (as originOf
// reads names) with a value: a judge's page does, whatever the address (an
// IPv6 one from a judge of both versions too); a page that only echoes the
// request does not.
bool showsOrigin(std::string_view page);

// Whether `page` holds `address` (dotted IPv4 text) as an address of its
// own: not within a longer run of digits and dots (1.2.3.4 is not in
// 11.2.3.4, 1.2.3.45 or 1.2.3.4.5, but is in "for=1.2.3.4:80", "[1.2.3.4]"
// and "Your IP: 1.2.3.4."). False for an empty address.
bool showsAddress(std::string_view page, std::string_view address);

// The headers of kProxyHeaders that `page` shows by name, as
// showsProxyHeader reads them.
ProxyHeaders proxyHeadersOf(std::string_view page);

// A proxy's header as a page shows it: which of kProxyHeaders, and its
// value, from its start (past blanks and quotes) to a quote, '<' or the
// line's end, without blanks or commas at its end.
struct ShownHeader {
  ProxyHeaders header = 0;
  std::string value;

  bool operator==(const ShownHeader&) const = default;
};

// Each header of kProxyHeaders that `page` shows, in page order.
std::vector<ShownHeader> proxyHeaderFields(std::string_view page);

// The first dotted IPv4 address in `value` other than `address` that no
// digit or dot runs into; empty for none.
std::string otherAddressIn(std::string_view value, std::string_view address);

// Whether `page` shows a header of kProxyHeaders by name: a word (letters,
// digits, '-' and '_') that, in lower case with '_' read as '-' and an
// "http-" before it dropped, is one of them, followed by ':' or '=' with
// blanks and a quote between ("Via: 1.1 x", "HTTP_X_FORWARDED_FOR = ...",
// "\"X-Real-Ip\": \"...\""). The word "via" in running text is not one.
bool showsProxyHeader(std::string_view page);

// How well the proxy whose request `page` shows hides its user, whose
// address as the world sees it is `ownAddress`: kTransparent where the
// page shows that address anywhere, else kAnonymous where it shows a
// proxy's header that is not the judge's own, else kElite. The judge's own
// are those of `judgeOwn` (its page fetched directly, where a front end
// of its adds them to every request): such a header is not the proxy's
// where it has the same value as there, or holds only the address the
// page says the request came from (a front end's X-Forwarded-For).
Anonymity anonymityOf(std::string_view page, std::string_view ownAddress,
                      std::span<const ShownHeader> judgeOwn = {});

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_JUDGE_PAGE_H_

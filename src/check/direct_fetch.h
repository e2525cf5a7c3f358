#ifndef PROXYSORT_CHECK_DIRECT_FETCH_H_
#define PROXYSORT_CHECK_DIRECT_FETCH_H_

#include <chrono>
#include <string_view>

#include "check/check_rules.h"
#include "check/page_rule.h"
#include "platform/status.h"

namespace proxysort {

// Fetches the http URL `url` from this machine, with no proxy: resolves
// its host with the system's resolver to IPv4 addresses (proxies are
// reached over IPv4, and a judge must see this machine's IPv4 address),
// keeps those a proxy may be asked for (mayAskFor's rule, on each address),
// connects to the first that takes the connection, sends `request` and
// reads the reply into `into` until it is whole, all within `timeout`.
// Returns a failure saying what failed (the name, the connection, the
// time, the reply) where there is no whole reply; `into` then holds what
// came.
// `hostRefused`, when given, is set where the failure is that the host's
// addresses may not be fetched from.
Status fetchDirect(const CheckUrl& url, bool tryPrivate,
                   std::string_view request, std::chrono::milliseconds timeout,
                   DirectReply* into, bool* hostRefused = nullptr);

// Before any proxy is tried, sets rules->page from the http URL of `rules`
// fetched directly (fetchDirect): for a judge once (judgeRule, with
// rules->token in the User-Agent), for a page twice (referenceRule).
// Nothing is fetched for an https URL, with a text to expect (kExpect) or
// without a URL. Returns a failure that names the URL, says what failed
// and, where it would help, what to do instead; rules->page then is as it
// was.
Status fetchPageRule(bool tryPrivate, CheckRules* rules);

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_DIRECT_FETCH_H_

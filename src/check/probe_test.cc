#include "check/probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

using Step = Probe::Step;

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int v : values) text.push_back(static_cast<char>(v));
  return text;
}

// One reply of the proxy's, what the probe makes of it and what it sends
// next.
struct Exchange {
  std::string reply;
  Step step;
  std::string next = "";
};

struct ProbeCase : NamedRow {
  CheckKind kind;
  const char* url;  // empty: none
  std::string opening;
  std::vector<Exchange> exchanges;
  const char* user = "";  // the credentials offered; empty: none
  const char* password = "";
  bool tunnel = false;  // HTTP through CONNECT, as for proxychains
};

// Without a URL, a request for a name that never resolves: nothing that
// exists is asked for, the proxy's own loopback least of all.
const char* const kNowhereRequest =
    "GET http://invalid/ HTTP/1.1\r\nHost: invalid\r\n"
    "User-Agent: proxysort\r\nConnection: close\r\n\r\n";
const char* const kUrlRequest =
    "GET http://site.test:8000/ok HTTP/1.1\r\nHost: site.test:8000\r\n"
    "User-Agent: proxysort\r\nConnection: close\r\n\r\n";
const char* const kTunneledRequest =
    "GET /ok HTTP/1.1\r\nHost: site.test:8000\r\n"
    "User-Agent: proxysort\r\nConnection: close\r\n\r\n";
const char* const kConnect =
    "CONNECT site.test:443 HTTP/1.1\r\nHost: site.test:443\r\n"
    "User-Agent: proxysort\r\n\r\n";
// Through a tunnel: to the reserved name's https port without a URL; to
// the URL's host and port, with credentials too (user "u", password "pw").
const char* const kNowhereConnect =
    "CONNECT invalid:443 HTTP/1.1\r\nHost: invalid:443\r\n"
    "User-Agent: proxysort\r\n\r\n";
const char* const kUrlConnect =
    "CONNECT site.test:8000 HTTP/1.1\r\nHost: site.test:8000\r\n"
    "User-Agent: proxysort\r\n\r\n";
const char* const kUrlConnectWithLogin =
    "CONNECT site.test:8000 HTTP/1.1\r\nHost: site.test:8000\r\n"
    "User-Agent: proxysort\r\nProxy-Authorization: Basic dTpwdw==\r\n\r\n";
const char* const kTunnelOpened = "HTTP/1.1 200 Connection established\r\n\r\n";
const std::string kSocks5Greeting = bytes({5, 1, 0});
const std::string kSocks5Yes = bytes({5, 0});
// With credentials: "no authentication" and username and password offered;
// then user "u", password "pw" (RFC 1929).
const std::string kSocks5LoginGreeting = bytes({5, 2, 0, 2});
const std::string kSocks5Login = bytes({1, 1}) + "u" + bytes({2}) + "pw";
// CONNECT to site.test:8000 by name.
const std::string kSocks5Connect =
    bytes({5, 1, 0, 3, 9}) + "site.test" + bytes({0x1f, 0x40});
const std::string kSocks5Granted = bytes({5, 0, 0, 1, 10, 0, 0, 1, 0, 80});
// SOCKS4a to the name that never resolves, port 80; to site.test:8000.
const std::string kSocks4Nowhere =
    bytes({4, 1, 0, 80, 0, 0, 0, 1, 0}) + "invalid" + bytes({0});
const std::string kSocks4aConnect =
    bytes({4, 1, 0x1f, 0x40, 0, 0, 0, 1, 0}) + "site.test" + bytes({0});
const std::string kSocks4Granted = bytes({0, 0x5a, 0, 0, 0, 0, 0, 0});
const std::string kSocks4Failed = bytes({0, 0x5b, 0, 0, 0, 0, 0, 0});
// A page, whole; the first bytes of a TLS 1.3 server's hello (OpenSSL's).
const char* const kPage = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
const std::string kServerHello =
    bytes({0x16, 3, 3, 0, 0x7a, 2, 0, 0, 0x76, 3, 3, 0x8a, 0x1d, 0x5f});
// The hello sent through a tunnel to https://site.test, of zero bytes
// drawn; and to an address, which it does not name.
const std::string kSiteHello = clientHello("site.test", HelloBytes{});
const std::string kAddressHello = clientHello("10.1.2.3", HelloBytes{});

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, JudgesTheReplies) {
  const ProbeCase& row = GetParam();
  CheckRules rules;
  rules.kinds = {row.kind};
  rules.user = row.user;
  rules.password = row.password;
  rules.tunnel = row.tunnel;
  rules.hasUrl = *row.url != '\0';
  if (rules.hasUrl) {
    ASSERT_TRUE(readCheckUrl(row.url, &rules.url));
  }
  const ProbeScript script(rules, row.kind);
  EXPECT_EQ(script.opening(), row.opening);
  Probe probe(script);
  for (std::size_t i = 0; i < row.exchanges.size(); ++i) {
    const Exchange& exchange = row.exchanges[i];
    std::string_view next = "stale";
    EXPECT_EQ(probe.receive(exchange.reply, &next), exchange.step)
        << "reply " << i;
    if (exchange.step == Step::kMore) {
      EXPECT_EQ(next, exchange.next) << i;
    }
  }
}

// Without a URL no probe names an address, nor anything that exists: no
// proxy is asked for its own loopback, which abuse scanners ask for.
TEST(ProbeScriptTest, AsksForNothingThatExists) {
  for (const bool tunnel : {false, true}) {
    for (const CheckKind kind :
         {CheckKind::kHttp, CheckKind::kSocks4, CheckKind::kSocks5}) {
      CheckRules rules;
      rules.tunnel = tunnel;
      const std::string opening = ProbeScript(rules, kind).opening();
      SCOPED_TRACE(std::string(checkKindName(kind)) +
                   (tunnel ? " tunnel" : ""));
      EXPECT_EQ(opening.find("127.0.0.1"), std::string::npos);
      EXPECT_EQ(opening.find(bytes({127, 0, 0, 1})), std::string::npos);
      EXPECT_EQ(opening.find("localhost"), std::string::npos);
      if (kind != CheckKind::kSocks5) {
        EXPECT_NE(opening.find("invalid"), std::string::npos);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Http, ProbeTest,
    ::testing::Values(
        ProbeCase{{"AnyStatusWithoutUrl"},
                  CheckKind::kHttp,
                  "",
                  kNowhereRequest,
                  {{"HTTP/1.0 502 Bad Gateway\r\n", Step::kAnswered}}},
        ProbeCase{{"PasswordWithoutUrl"},
                  CheckKind::kHttp,
                  "",
                  kNowhereRequest,
                  {{"HTTP/1.1 407 Proxy Authentication Required\r\n",
                    Step::kPassword}}},
        ProbeCase{{"StatusWithoutReason"},
                  CheckKind::kHttp,
                  "",
                  kNowhereRequest,
                  {{"HTTP/1.1 403\r\n", Step::kAnswered}}},
        ProbeCase{{"StatusByteByByte"},
                  CheckKind::kHttp,
                  "",
                  kNowhereRequest,
                  {{"HTTP/1.", Step::kMore},
                   {"1 20", Step::kMore},
                   {"0", Step::kMore},
                   {" OK", Step::kAnswered}}},
        ProbeCase{{"SshBanner"},
                  CheckKind::kHttp,
                  "",
                  kNowhereRequest,
                  {{"SSH-2.0-OpenSSH_9.2\r\n", Step::kWrong}}},
        ProbeCase{{"WrongAtTheFirstByte"},
                  CheckKind::kHttp,
                  "",
                  kNowhereRequest,
                  {{"h", Step::kWrong}}},
        ProbeCase{{"Http2"},
                  CheckKind::kHttp,
                  "",
                  kNowhereRequest,
                  {{"HTTP/2 200 \r\n", Step::kWrong}}},
        ProbeCase{{"FourDigitCode"},
                  CheckKind::kHttp,
                  "",
                  kNowhereRequest,
                  {{"HTTP/1.1 2000 OK\r\n", Step::kWrong}}},
        ProbeCase{{"UrlFound"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlRequest,
                  {{"HTTP/1.1 204 No Content\r\n", Step::kMore},
                   {"\r\n", Step::kAnswered}}},
        // The proxy wants a password, with a URL and without.
        ProbeCase{{"PasswordWithUrl"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlRequest,
                  {{"HTTP/1.1 407 Proxy Authentication Required\r\n",
                    Step::kPassword}}},
        ProbeCase{{"TunnelWantsAPassword"},
                  CheckKind::kHttp,
                  "https://site.test",
                  kConnect,
                  {{"HTTP/1.1 407 Proxy Authentication Required\r\n",
                    Step::kPassword}}},
        // A redirect, as to a login page, does not reach the page.
        ProbeCase{
            {"UrlRedirected"},
            CheckKind::kHttp,
            "http://site.test:8000/ok",
            kUrlRequest,
            {{"HTTP/1.1 302 Found\r\nLocation: /login\r\n", Step::kWrong}}},
        ProbeCase{{"UrlForbidden"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlRequest,
                  {{"HTTP/1.1 403 Forbidden\r\n", Step::kWrong}}},
        ProbeCase{{"TunnelOpened"},
                  CheckKind::kHttp,
                  "https://site.test",
                  kConnect,
                  {{"HTTP/1.1 200 Connection established\r\n\r\n", Step::kMore,
                    kSiteHello},
                   {kServerHello, Step::kAnswered}}},
        ProbeCase{{"TunnelRefused"},
                  CheckKind::kHttp,
                  "https://site.test",
                  kConnect,
                  {{"HTTP/1.1 405 Method Not Allowed\r\n", Step::kWrong}}}),
    RowName());

// HTTP proxies tried as tunnelling clients use them: the proxy's status
// to CONNECT, then the page's through the tunnel.
INSTANTIATE_TEST_SUITE_P(
    Tunnel, ProbeTest,
    ::testing::Values(
        ProbeCase{{"AnyStatusWithoutUrl"},
                  CheckKind::kHttp,
                  "",
                  kNowhereConnect,
                  {{"HTTP/1.1 503 Service Unavailable\r\n", Step::kAnswered}},
                  "",
                  "",
                  true},
        ProbeCase{{"PasswordWithoutUrl"},
                  CheckKind::kHttp,
                  "",
                  kNowhereConnect,
                  {{"HTTP/1.1 407 Proxy Authentication Required\r\n",
                    Step::kPassword}},
                  "",
                  "",
                  true},
        ProbeCase{{"ThenThePage"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnect,
                  {{kTunnelOpened, Step::kMore, kTunneledRequest},
                   {kPage, Step::kAnswered}},
                  "",
                  "",
                  true},
        ProbeCase{{"HeadInPieces"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnect,
                  {{"HTTP/1.0 200 OK\r\n", Step::kMore},
                   {"Proxy-Agent: p\n", Step::kMore},
                   {"\n", Step::kMore, kTunneledRequest},
                   {"HTTP/1.1 204 \r\n\r\n", Step::kAnswered}},
                  "",
                  "",
                  true},
        ProbeCase{{"WithLogin"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnectWithLogin,
                  {{kTunnelOpened, Step::kMore, kTunneledRequest},
                   {kPage, Step::kAnswered}},
                  "u",
                  "pw",
                  true},
        ProbeCase{{"LoginRefused"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnectWithLogin,
                  {{"HTTP/1.1 401 Unauthorized\r\n", Step::kPassword}},
                  "u",
                  "pw",
                  true},
        ProbeCase{{"Refused"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnect,
                  {{"HTTP/1.1 403 Forbidden\r\n\r\n", Step::kWrong}},
                  "",
                  "",
                  true},
        ProbeCase{{"PasswordWithUrl"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnect,
                  {{"HTTP/1.1 407 Proxy Authentication Required\r\n",
                    Step::kPassword}},
                  "",
                  "",
                  true},
        ProbeCase{{"PageMissing"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnect,
                  {{kTunnelOpened, Step::kMore, kTunneledRequest},
                   {"HTTP/1.1 404 Not Found\r\n", Step::kWrong}},
                  "",
                  "",
                  true},
        // A 407 through the tunnel is the site's, not the proxy's asking.
        ProbeCase{
            {"PagesOwn407"},
            CheckKind::kHttp,
            "http://site.test:8000/ok",
            kUrlConnect,
            {{kTunnelOpened, Step::kMore, kTunneledRequest},
             {"HTTP/1.1 407 Proxy Authentication Required\r\n", Step::kWrong}},
            "",
            "",
            true},
        ProbeCase{{"HttpsUrlNeedsAServerHello"},
                  CheckKind::kHttp,
                  "https://site.test",
                  kConnect,
                  {{kTunnelOpened, Step::kMore, kSiteHello},
                   {kServerHello, Step::kAnswered}},
                  "",
                  "",
                  true},
        // A tunnel that leads to something other than a TLS server, or to
        // one that refuses the hello, does not reach the page.
        ProbeCase{{"HttpsTunnelToHttp"},
                  CheckKind::kHttp,
                  "https://site.test",
                  kConnect,
                  {{kTunnelOpened, Step::kMore, kSiteHello},
                   {"HTTP/1.1 200 OK\r\n", Step::kOtherPage}},
                  "",
                  "",
                  true},
        ProbeCase{{"HttpsTunnelToAnAlert"},
                  CheckKind::kHttp,
                  "https://site.test",
                  kConnect,
                  {{kTunnelOpened, Step::kMore, kSiteHello},
                   {bytes({0x15, 3, 3, 0, 2, 2, 40}), Step::kOtherPage}},
                  "",
                  "",
                  true},
        ProbeCase{{"SpeaksOutOfTurn"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnect,
                  {{std::string(kTunnelOpened) + "HTTP/1.1 200 OK\r\n",
                    Step::kWrong}},
                  "",
                  "",
                  true},
        ProbeCase{{"HeadWithoutEnd"},
                  CheckKind::kHttp,
                  "http://site.test:8000/ok",
                  kUrlConnect,
                  {{"HTTP/1.1 200 OK\r\n", Step::kMore},
                   {std::string(70000, 'x'), Step::kWrong}},
                  "",
                  "",
                  true}),
    RowName());

INSTANTIATE_TEST_SUITE_P(
    Socks, ProbeTest,
    ::testing::Values(
        ProbeCase{{"Socks5Greeted"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5Greeting,
                  {{kSocks5Yes, Step::kAnswered}}},
        ProbeCase{{"Socks5WantsAPassword"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5Greeting,
                  {{bytes({5, 2}), Step::kPassword}}},
        ProbeCase{{"Socks5NoMethod"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5Greeting,
                  {{bytes({5, 0xff}), Step::kPassword}}},
        // A method the greeting never offered: not a SOCKS5 server. An
        // echo sends back 05 01, the count of methods, as its choice.
        ProbeCase{{"Socks5EchoedGreeting"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5Greeting,
                  {{kSocks5Greeting, Step::kWrong}}},
        ProbeCase{{"Socks5UnofferedMethodAlone"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5Greeting,
                  {{bytes({5}), Step::kMore}, {bytes({3}), Step::kWrong}}},
        ProbeCase{{"Socks5PrivateMethodNotOffered"},
                  CheckKind::kSocks5,
                  "http://site.test:8000/ok",
                  kSocks5Greeting,
                  {{bytes({5, 0x80}), Step::kWrong}}},
        ProbeCase{{"Socks5LoginChosen"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5LoginGreeting,
                  {{bytes({5, 2}), Step::kMore, kSocks5Login},
                   {bytes({1, 0}), Step::kAnswered}},
                  "u",
                  "pw"},
        ProbeCase{{"Socks5NoAuthenticationChosenOverLogin"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5LoginGreeting,
                  {{kSocks5Yes, Step::kAnswered}},
                  "u",
                  "pw"},
        ProbeCase{{"Socks5NoMethodWithLogin"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5LoginGreeting,
                  {{bytes({5, 0xff}), Step::kPassword}},
                  "u",
                  "pw"},
        ProbeCase{{"Socks5UnofferedMethodWithLogin"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5LoginGreeting,
                  {{bytes({5, 1}), Step::kWrong}},
                  "u",
                  "pw"},
        ProbeCase{{"Socks5EchoedLoginGreeting"},
                  CheckKind::kSocks5,
                  "",
                  kSocks5LoginGreeting,
                  {{kSocks5LoginGreeting, Step::kWrong}},
                  "u",
                  "pw"},
        ProbeCase{{"Socks5ToUrl"},
                  CheckKind::kSocks5,
                  "http://site.test:8000/ok",
                  kSocks5Greeting,
                  {{kSocks5Yes, Step::kMore, kSocks5Connect},
                   {kSocks5Granted.substr(0, 3), Step::kMore},
                   {kSocks5Granted.substr(3), Step::kMore, kTunneledRequest},
                   {kPage, Step::kAnswered}}},
        ProbeCase{{"Socks5ReplyByName"},
                  CheckKind::kSocks5,
                  "https://site.test:8000",
                  kSocks5Greeting,
                  {{kSocks5Yes, Step::kMore, kSocks5Connect},
                   {bytes({5, 0, 0, 3, 4}) + "host", Step::kMore},
                   {bytes({0, 80}), Step::kMore, kSiteHello},
                   {kServerHello, Step::kAnswered}}},
        // The bound host's name read to its last byte, whole, in the same
        // piece as nothing else: the page's status comes after it.
        ProbeCase{{"Socks5ReplyByNameThenPage"},
                  CheckKind::kSocks5,
                  "http://site.test:8000/ok",
                  kSocks5Greeting,
                  {{kSocks5Yes, Step::kMore, kSocks5Connect},
                   {bytes({5, 0, 0, 3, 4}) + "host" + bytes({0, 80}),
                    Step::kMore, kTunneledRequest},
                   {kPage, Step::kAnswered}}},
        ProbeCase{{"Socks5HostUnreachable"},
                  CheckKind::kSocks5,
                  "http://site.test:8000/ok",
                  kSocks5Greeting,
                  {{kSocks5Yes, Step::kMore, kSocks5Connect},
                   {bytes({5, 4, 0, 1, 0, 0, 0, 0, 0, 0}), Step::kWrong}}},
        ProbeCase{{"Socks5PageMissing"},
                  CheckKind::kSocks5,
                  "http://site.test:8000/ok",
                  kSocks5Greeting,
                  {{kSocks5Yes, Step::kMore, kSocks5Connect},
                   {kSocks5Granted, Step::kMore, kTunneledRequest},
                   {"HTTP/1.1 404 Not Found\r\n", Step::kWrong}}},
        ProbeCase{{"Socks5SpeaksOutOfTurn"},
                  CheckKind::kSocks5,
                  "http://site.test:8000/ok",
                  kSocks5Greeting,
                  {{kSocks5Yes + kSocks5Granted, Step::kWrong}}},
        ProbeCase{{"Socks4AnyReplyWithoutUrl"},
                  CheckKind::kSocks4,
                  "",
                  kSocks4Nowhere,
                  {{kSocks4Failed, Step::kAnswered}}},
        ProbeCase{{"Socks4ReplyInPieces"},
                  CheckKind::kSocks4,
                  "",
                  kSocks4Nowhere,
                  {{bytes({0, 0x5d}), Step::kMore},
                   {bytes({0, 0, 0, 0, 0, 0}), Step::kAnswered}}},
        ProbeCase{{"Socks4NotAReply"},
                  CheckKind::kSocks4,
                  "",
                  kSocks4Nowhere,
                  {{bytes({0, 0x5e}), Step::kWrong}}},
        ProbeCase{{"Socks5ReplyToSocks4"},
                  CheckKind::kSocks4,
                  "",
                  kSocks4Nowhere,
                  {{kSocks5Yes, Step::kWrong}}},
        ProbeCase{{"Socks4aToUrl"},
                  CheckKind::kSocks4,
                  "http://site.test:8000/ok",
                  kSocks4aConnect,
                  {{kSocks4Granted, Step::kMore, kTunneledRequest},
                   {kPage, Step::kAnswered}}},
        ProbeCase{{"Socks4ByAddress"},
                  CheckKind::kSocks4,
                  "https://10.1.2.3:8443",
                  bytes({4, 1, 0x20, 0xfb, 10, 1, 2, 3, 0}),
                  {{kSocks4Granted, Step::kMore, kAddressHello},
                   {kServerHello, Step::kAnswered}}},
        ProbeCase{{"Socks4Refused"},
                  CheckKind::kSocks4,
                  "http://site.test:8000/ok",
                  kSocks4aConnect,
                  {{kSocks4Failed, Step::kWrong}}}),
    RowName());

// Trying every kind, each kind has a connection of its own: the SOCKS5
// greeting is the plain one, whose one method, "no authentication", a
// server that reads only the first method offered still finds.
TEST(ProbeScriptTest, EveryKindSendsEachItsPlainOpening) {
  CheckRules rules;
  ASSERT_TRUE(readCheckKind("any", &rules));
  const ProbeScript script(rules, CheckKind::kSocks5);
  EXPECT_EQ(script.opening(), bytes({5, 1, 0}));
  Probe probe(script);
  std::string_view next;
  EXPECT_EQ(probe.receive(kSocks5Yes, &next), Step::kAnswered);
  EXPECT_EQ(ProbeScript(rules, CheckKind::kHttp).opening(), kNowhereRequest);
  EXPECT_EQ(ProbeScript(rules, CheckKind::kSocks4).opening(), kSocks4Nowhere);
}

// Whether a reply shows the kind tried: a no in that kind ends the trying of
// a proxy, any other reply sends it on to the next kind.
struct SpokeCase : NamedRow {
  CheckKind kind;
  const char* url;  // empty: none
  std::vector<std::string> replies;
  Step last;
  bool spoke;
};

class SpokeTest : public ::testing::TestWithParam<SpokeCase> {};

TEST_P(SpokeTest, KnowsTheKindFromTheReply) {
  const SpokeCase& row = GetParam();
  CheckRules rules;
  rules.hasUrl = *row.url != '\0';
  if (rules.hasUrl) {
    ASSERT_TRUE(readCheckUrl(row.url, &rules.url));
  }
  const ProbeScript script(rules, row.kind);
  Probe probe(script);
  Step step = Step::kMore;
  std::string_view next;
  for (const std::string& reply : row.replies)
    step = probe.receive(reply, &next);
  EXPECT_EQ(step, row.last);
  EXPECT_EQ(probe.spokeItsKind(), row.spoke);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpokeTest,
    ::testing::Values(SpokeCase{{"HttpNoToTheUrl"},
                                CheckKind::kHttp,
                                "http://site.test:8000/ok",
                                {"HTTP/1.1 403 Forbidden\r\n"},
                                Step::kWrong,
                                true},
                      SpokeCase{{"HttpGivenSocks5Refusal"},
                                CheckKind::kHttp,
                                "",
                                {bytes({5, 0xff})},
                                Step::kWrong,
                                false},
                      SpokeCase{{"HttpGivenSocks4Refusal"},
                                CheckKind::kHttp,
                                "",
                                {bytes({0, 0x5b, 0, 0, 0, 0, 0, 0})},
                                Step::kWrong,
                                false},
                      SpokeCase{{"HttpHalfAStatusLine"},
                                CheckKind::kHttp,
                                "",
                                {"HTTP/1.1 2"},
                                Step::kMore,
                                false},
                      SpokeCase{
                          {"Socks5NoToTheUrl"},
                          CheckKind::kSocks5,
                          "http://site.test:8000/ok",
                          {kSocks5Yes, bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})},
                          Step::kWrong,
                          true},
                      SpokeCase{{"Socks5GivenItsGreetingBack"},
                                CheckKind::kSocks5,
                                "",
                                {kSocks5Greeting},
                                Step::kWrong,
                                false},
                      SpokeCase{{"Socks5GivenAnHttpStatus"},
                                CheckKind::kSocks5,
                                "",
                                {"HTTP/1.1 400 Bad Request\r\n"},
                                Step::kWrong,
                                false},
                      SpokeCase{{"Socks5GivenSocks4Refusal"},
                                CheckKind::kSocks5,
                                "",
                                {bytes({0, 0x5b, 0, 0, 0, 0, 0, 0})},
                                Step::kWrong,
                                false},
                      SpokeCase{{"Socks4Refusal"},
                                CheckKind::kSocks4,
                                "",
                                {kSocks4Failed},
                                Step::kAnswered,
                                true},
                      SpokeCase{{"Socks4NoToTheUrl"},
                                CheckKind::kSocks4,
                                "http://site.test:8000/ok",
                                {kSocks4Failed},
                                Step::kWrong,
                                true},
                      SpokeCase{{"Socks4GivenSocks5Refusal"},
                                CheckKind::kSocks4,
                                "",
                                {bytes({5, 0xff})},
                                Step::kWrong,
                                false}),
    RowName());

// What a proxy's reply to GET must be, as the page's rule says: read
// whole, to the close where nothing else ends it.
struct PageCase : NamedRow {
  PageRule rule;
  std::vector<std::string> replies;
  bool closes = false;  // the proxy closes after its replies
  Step step;
  Anonymity anonymity = Anonymity::kUnjudged;
};

PageRule same(int status, std::string body) {
  PageRule rule;
  rule.by = PageRule::By::kSame;
  rule.status = status;
  rule.body = std::move(body);
  return rule;
}

PageRule statusOnly(int status) {
  PageRule rule;
  rule.by = PageRule::By::kStatus;
  rule.status = status;
  return rule;
}

PageRule byText(PageRule::By by, std::string text) {
  PageRule rule;
  rule.by = by;
  rule.text = std::move(text);
  rule.ownAddress = "192.0.2.7";
  return rule;
}

// A judge whose page fetched directly showed `own`: a front end's headers.
PageRule judgeBehind(std::string_view own) {
  PageRule rule = byText(PageRule::By::kJudge, "tok");
  rule.judgeHeaders = proxyHeaderFields(own);
  return rule;
}

class ProbePageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(ProbePageTest, JudgesThePage) {
  const PageCase& row = GetParam();
  CheckRules rules;
  rules.hasUrl = true;
  ASSERT_TRUE(readCheckUrl("http://site.test:8000/ok", &rules.url));
  rules.page = row.rule;
  const ProbeScript script(rules, CheckKind::kHttp);
  Probe probe(script);
  Step step = Step::kMore;
  for (const std::string& reply : row.replies) {
    std::string_view next;
    ASSERT_EQ(step, Step::kMore);
    step = probe.receive(reply, &next);
  }
  if (row.closes) {
    ASSERT_EQ(step, Step::kMore);
    step = probe.closed();
  }
  EXPECT_EQ(step, row.step);
  EXPECT_EQ(probe.anonymity(), row.anonymity);
}

const char* const kJudgeHead = "HTTP/1.1 200 OK\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Pages, ProbePageTest,
    ::testing::Values(
        PageCase{
            {"SamePage"}, same(200, "ok"), {kPage}, false, Step::kAnswered},
        PageCase{{"SamePageInPieces"},
                 same(200, "ok"),
                 {"HTTP/1.1 200 OK\r\nContent-", "Length: 2\r\n\r\no", "k"},
                 false,
                 Step::kAnswered},
        PageCase{{"OtherBody"},
                 same(200, "ok"),
                 {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nno"},
                 false,
                 Step::kOtherPage},
        // Longer than the page: judged once it passes the page's length.
        PageCase{{"LongerBody"},
                 same(200, "ok"),
                 {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nok<script"},
                 false,
                 Step::kOtherPage},
        PageCase{{"OtherOkStatus"},
                 same(200, "ok"),
                 {"HTTP/1.1 203 OK\r\nContent-Length: 2\r\n\r\nok"},
                 false,
                 Step::kOtherPage},
        PageCase{{"StatusAloneForAChangingPage"},
                 statusOnly(200),
                 {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nok 7"},
                 false,
                 Step::kAnswered},
        // A status other than 2xx is the proxy's no, known at once.
        PageCase{{"ServiceUnavailableIsANo"},
                 same(200, "ok"),
                 {"HTTP/1.1 503 Service Unavailable\r\n"},
                 false,
                 Step::kWrong},
        PageCase{{"BodyUntilTheClose"},
                 same(200, "ok"),
                 {"HTTP/1.0 200 OK\r\n\r\n", "ok"},
                 true,
                 Step::kAnswered},
        PageCase{{"CutShortByTheClose"},
                 statusOnly(200),
                 {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nok"},
                 true,
                 Step::kWrong},
        PageCase{{"ChunkedSamePage"},
                 same(200, "ok"),
                 {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "1\r\no\r\n1\r\nk\r\n0\r\n\r\n"},
                 false,
                 Step::kAnswered},
        PageCase{{"ExpectedTextHeld"},
                 byText(PageRule::By::kExpect, "needle"),
                 {"HTTP/1.1 200 OK\r\n\r\nhay needle hay"},
                 true,
                 Step::kAnswered},
        PageCase{{"ExpectedTextMissing"},
                 byText(PageRule::By::kExpect, "needle"),
                 {"HTTP/1.1 200 OK\r\n\r\nhay"},
                 true,
                 Step::kOtherPage},
        PageCase{{"JudgeElite"},
                 byText(PageRule::By::kJudge, "tok"),
                 {kJudgeHead,
                  "REMOTE_ADDR = 198.51.100.1\n"
                  "HTTP_USER_AGENT = proxysort tok\n"},
                 true,
                 Step::kAnswered,
                 Anonymity::kElite},
        PageCase{{"JudgeAnonymous"},
                 byText(PageRule::By::kJudge, "tok"),
                 {kJudgeHead,
                  "REMOTE_ADDR = 198.51.100.1\n"
                  "HTTP_USER_AGENT = proxysort tok\n"
                  "HTTP_VIA = 1.1 squid\n"},
                 true,
                 Step::kAnswered,
                 Anonymity::kAnonymous},
        PageCase{{"JudgeTransparent"},
                 byText(PageRule::By::kJudge, "tok"),
                 {kJudgeHead,
                  "REMOTE_ADDR = 198.51.100.1\n"
                  "HTTP_USER_AGENT = proxysort tok\n"
                  "HTTP_X_FORWARDED_FOR = 192.0.2.7\n"},
                 true,
                 Step::kAnswered,
                 Anonymity::kTransparent},
        // The token shown, but no origin: a server's echo of the request,
        // not a judge's page.
        PageCase{{"JudgeEchoWithoutAnOrigin"},
                 byText(PageRule::By::kJudge, "tok"),
                 {kJudgeHead, "HTTP_USER_AGENT = proxysort tok\n"},
                 true,
                 Step::kOtherPage},
        // The judge's own Via, on every page it shows, is not the proxy's;
        // a Via that a proxy put before it is.
        PageCase{{"JudgesOwnViaDiscounted"},
                 judgeBehind("HTTP_VIA = 1.1 vegur\n"),
                 {kJudgeHead,
                  "REMOTE_ADDR = 198.51.100.1\n"
                  "HTTP_USER_AGENT = proxysort tok\n"
                  "HTTP_VIA = 1.1 vegur\n"},
                 true,
                 Step::kAnswered,
                 Anonymity::kElite},
        PageCase{{"ProxysViaBeforeTheJudges"},
                 judgeBehind("HTTP_VIA = 1.1 vegur\n"),
                 {kJudgeHead,
                  "REMOTE_ADDR = 198.51.100.1\n"
                  "HTTP_USER_AGENT = proxysort tok\n"
                  "HTTP_VIA = 1.1 tinyproxy, 1.1 vegur\n"},
                 true,
                 Step::kAnswered,
                 Anonymity::kAnonymous},
        // A front end's X-Forwarded-For names whoever reached it: the
        // proxy. One that the proxy sent comes before.
        PageCase{{"FrontsForwardedForDiscounted"},
                 judgeBehind("HTTP_X_FORWARDED_FOR = 192.0.2.7\n"),
                 {kJudgeHead,
                  "REMOTE_ADDR = 198.51.100.1\n"
                  "HTTP_USER_AGENT = proxysort tok\n"
                  "HTTP_X_FORWARDED_FOR = 198.51.100.1\n"},
                 true,
                 Step::kAnswered,
                 Anonymity::kElite},
        PageCase{{"ProxysForwardedForBeforeTheFronts"},
                 judgeBehind("HTTP_X_FORWARDED_FOR = 192.0.2.7\n"),
                 {kJudgeHead,
                  "REMOTE_ADDR = 198.51.100.1\n"
                  "HTTP_USER_AGENT = proxysort tok\n"
                  "HTTP_X_FORWARDED_FOR = unknown, 198.51.100.1\n"},
                 true,
                 Step::kAnswered,
                 Anonymity::kAnonymous},
        // A judge of both IP versions, reached over IPv6 by the proxy.
        PageCase{{"JudgeSeesTheProxyOverIpv6"},
                 byText(PageRule::By::kJudge, "tok"),
                 {kJudgeHead,
                  "REMOTE_ADDR = 2001:db8::7\n"
                  "HTTP_USER_AGENT = proxysort tok\n"},
                 true,
                 Step::kAnswered,
                 Anonymity::kElite},
        // Without the token back the request never reached the judge.
        PageCase{{"JudgeWithoutTheToken"},
                 byText(PageRule::By::kJudge, "tok"),
                 {kJudgeHead, "REMOTE_ADDR = 198.51.100.1\n"},
                 true,
                 Step::kOtherPage}),
    RowName());

// With a judge every request carries the run's token.
TEST(ProbeScriptTest, JudgeTokenInEveryRequest) {
  CheckRules rules;
  rules.hasUrl = true;
  rules.judge = true;
  rules.token = "0123abcd";
  ASSERT_TRUE(readCheckUrl("http://judge.test/azenv.php", &rules.url));
  EXPECT_NE(ProbeScript(rules, CheckKind::kHttp)
                .opening()
                .find("\r\nUser-Agent: proxysort 0123abcd\r\n"),
            std::string::npos);
  EXPECT_NE(pageRequest(rules).find("\r\nUser-Agent: proxysort 0123abcd\r\n"),
            std::string::npos);
  rules.judge = false;
  EXPECT_EQ(pageRequest(rules).find("0123abcd"), std::string::npos);
}

}  // namespace
}  // namespace proxysort

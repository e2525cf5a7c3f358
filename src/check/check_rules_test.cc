#include "check/check_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_row.h"
#include "testing/url_host_messages.h"

namespace proxysort {
namespace {

struct UrlCase : NamedRow {
  const char* text;
  bool read;
  bool secure = false;
  const char* host = "";
  int port = 0;
  const char* path = "";
  std::vector<int> address = {};  // the bytes of a host that is an address
};

class CheckUrlTest : public ::testing::TestWithParam<UrlCase> {};

// SOCKS carries a name's length in one byte: 255 bytes at most.
const std::string kLongestHost(255, 'h');
const std::string kLongestHostUrl = "http://" + kLongestHost;
const std::string kHostTooLongUrl = kLongestHostUrl + "h/";

TEST_P(CheckUrlTest, ReadsWhatATesterTypes) {
  const UrlCase& row = GetParam();
  CheckUrl url;
  url.host = "unchanged";
  ASSERT_EQ(readCheckUrl(row.text, &url), row.read);
  if (!row.read) {
    EXPECT_EQ(url.host, "unchanged");
    return;
  }
  EXPECT_EQ(url.secure, row.secure);
  EXPECT_EQ(url.host, row.host);
  EXPECT_EQ(url.port, row.port);
  EXPECT_EQ(url.path, row.path);
  EXPECT_EQ(url.isAddress, !row.address.empty());
  if (url.isAddress) {
    EXPECT_EQ(std::vector<int>(url.address.begin(), url.address.end()),
              row.address);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, CheckUrlTest,
    ::testing::Values(
        UrlCase{{"HostOnly"},
                "http://example.org",
                true,
                false,
                "example.org",
                80,
                "/"},
        UrlCase{{"SecureDefaultPort"},
                "https://example.org/",
                true,
                true,
                "example.org",
                443,
                "/"},
        UrlCase{{"AddressPortPath"},
                "http://127.0.9.9:18000/a/b?c=d",
                true,
                false,
                "127.0.9.9",
                18000,
                "/a/b?c=d",
                {127, 0, 9, 9}},
        UrlCase{{"AddressOfZerosAndTopFields"},
                "http://0.255.0.255",
                true,
                false,
                "0.255.0.255",
                80,
                "/",
                {0, 255, 0, 255}},
        UrlCase{{"NameWithDigits"},
                "http://1.2.3.a",
                true,
                false,
                "1.2.3.a",
                80,
                "/"},
        UrlCase{{"LongestHost"},
                kLongestHostUrl.c_str(),
                true,
                false,
                kLongestHost.c_str(),
                80,
                "/"},
        UrlCase{{"HostTooLongForSocks"}, kHostTooLongUrl.c_str(), false},
        // Digits and dots that systems read in ways of their own.
        UrlCase{{"AddressLeadingZero"}, "http://010.1.1.1/", false},
        UrlCase{{"AddressThreeFields"}, "http://1.2.3/", false},
        UrlCase{{"AddressFieldAbove255"}, "http://1.2.3.256/", false},
        UrlCase{{"AddressEmptyField"}, "http://1..2.3/", false},
        UrlCase{{"AddressFiveFields"}, "http://1.2.3.4.5/", false},
        UrlCase{{"AddressTrailingDot"}, "http://127.0.0.1./", false},
        UrlCase{{"AddressHexField"}, "http://0x7f.0.0.1/", false},
        UrlCase{{"AddressHexWhole"}, "http://0x7f000001/", false},
        UrlCase{{"AddressDecimalWhole"}, "http://2130706433/", false},
        UrlCase{{"AddressTwoFields"}, "http://127.1/", false},
        UrlCase{{"NameEndingInDigits"}, "http://a.1/", false},
        UrlCase{{"NameEndingInHex"}, "http://a.0XfF./", false},
        UrlCase{{"NameEndingInBareHexMark"}, "http://a.0x/", false},
        UrlCase{{"NameEndingInLettersAndDigits"},
                "http://a.b1/",
                true,
                false,
                "a.b1",
                80,
                "/"},
        UrlCase{{"NameEndingInNotQuiteHex"},
                "http://a.0xg/",
                true,
                false,
                "a.0xg",
                80,
                "/"},
        UrlCase{{"QueryWithoutPath"},
                "http://h?x=1",
                true,
                false,
                "h",
                80,
                "/?x=1"},
        UrlCase{
            {"FragmentLeftOut"}, "http://h/p#top", true, false, "h", 80, "/p"},
        UrlCase{{"SchemeInCapitals"}, "HTTP://h/", true, false, "h", 80, "/"},
        UrlCase{{"OtherScheme"}, "ftp://h/", false},
        UrlCase{{"NoScheme"}, "example.org", false},
        UrlCase{{"NoHost"}, "http:///p", false},
        UrlCase{{"PortZero"}, "http://h:0/", false},
        UrlCase{{"PortTooHigh"}, "http://h:65536/", false},
        UrlCase{{"EmptyPort"}, "http://h:/", false},
        UrlCase{{"User"}, "http://u:p@h/", false},
        UrlCase{{"Ipv6"}, "http://[::1]/", false},
        UrlCase{{"SpaceInPath"}, "http://h/a b", false},
        UrlCase{{"LineEndInPath"}, "http://h/a\r\nX: y", false}),
    RowName());

// A check URL's host, judged as the proxies' own addresses are.
struct HostCase : NamedRow {
  const char* text;
  bool tryPrivate;
  std::string err;  // empty: proxies may be asked for the host
};

class UrlHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(UrlHostTest, AsksNoProxyForItsOwnMachine) {
  const HostCase& row = GetParam();
  CheckUrl url;
  ASSERT_TRUE(readCheckUrl(row.text, &url));
  std::string err;
  EXPECT_EQ(mayAskFor(url, row.tryPrivate, &err), row.err.empty());
  EXPECT_EQ(err, row.err);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, UrlHostTest,
    ::testing::Values(
        HostCase{{"PublicAddress"}, "http://8.8.8.8/", false, ""},
        HostCase{{"Name"}, "http://example.com/", false, ""},
        HostCase{{"NameEndingInLettersAndDigits"}, "http://a.b1/", false, ""},
        HostCase{
            {"NameEndingInLocalhostWord"}, "http://notlocalhost/", false, ""},
        HostCase{
            {"NameUnderAnotherDomain"}, "http://localhost.com/", false, ""},
        HostCase{
            {"Loopback"}, "http://127.0.0.1/", false, privateHost("127.0.0.1")},
        HostCase{{"LoopbackWithPrivate"}, "http://127.0.0.1:8080/ok", true, ""},
        HostCase{{"CloudMetadata"},
                 "http://169.254.169.254/latest/meta-data/",
                 false,
                 privateHost("169.254.169.254")},
        HostCase{{"SixToFourRelay"},
                 "http://192.88.99.1/",
                 false,
                 privateHost("192.88.99.1")},
        HostCase{{"Localhost"},
                 "http://localhost:22/",
                 false,
                 ownMachine("localhost")},
        HostCase{{"LocalhostInCapitalsWithDot"},
                 "http://LOCALHOST./",
                 false,
                 ownMachine("LOCALHOST.")},
        HostCase{{"NameUnderLocalhost"},
                 "http://a.localhost/",
                 false,
                 ownMachine("a.localhost")},
        HostCase{{"LocalhostTwoDots"},
                 "http://a.Localhost../",
                 false,
                 ownMachine("a.Localhost..")},
        HostCase{{"LocalhostDomain"},
                 "http://localhost.localdomain/",
                 false,
                 ownMachine("localhost.localdomain")},
        HostCase{{"Ip6Localhost"},
                 "http://IP6-LOCALHOST/",
                 false,
                 ownMachine("IP6-LOCALHOST")},
        HostCase{{"Ip6Loopback"},
                 "http://ip6-loopback./",
                 false,
                 ownMachine("ip6-loopback.")},
        HostCase{
            {"NameUnderIp6Localhost"}, "http://a.ip6-localhost/", false, ""},
        HostCase{{"LocalhostWithPrivate"}, "http://localhost:8080/", true, ""},
        HostCase{{"ThisNetwork"}, "http://0.0.0.0/", true, nowhere("0.0.0.0")},
        HostCase{
            {"Multicast"}, "http://224.0.0.1/", true, nowhere("224.0.0.1")},
        HostCase{
            {"Reserved"}, "http://240.0.0.1/", true, nowhere("240.0.0.1")}),
    RowName());

struct NumberCase : NamedRow {
  const char* text;
  long long value;  // milliseconds or jobs; 0: refused
};

class TimeoutTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TimeoutTest, ReadsDecimalSeconds) {
  const NumberCase& row = GetParam();
  std::chrono::milliseconds timeout{-7};
  EXPECT_EQ(readTimeout(row.text, &timeout), row.value != 0);
  EXPECT_EQ(timeout.count(), row.value != 0 ? row.value : -7);
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, TimeoutTest,
    ::testing::Values(
        NumberCase{{"Whole"}, "5", 5000}, NumberCase{{"Half"}, "0.5", 500},
        NumberCase{{"NoLeadingDigit"}, ".25", 250},
        NumberCase{{"TrailingDot"}, "2.", 2000},
        NumberCase{{"BelowAMillisecondRoundsUp"}, "0.0001", 1},
        NumberCase{{"Longest"}, "3600", 3'600'000},
        NumberCase{{"Zero"}, "0", 0}, NumberCase{{"ZeroPointZero"}, "0.000", 0},
        NumberCase{{"Negative"}, "-1", 0}, NumberCase{{"Word"}, "abc", 0},
        NumberCase{{"Unit"}, "5s", 0}, NumberCase{{"Dot"}, ".", 0},
        NumberCase{{"Empty"}, "", 0},
        NumberCase{{"PastTheLongest"}, "3600.001", 0},
        NumberCase{{"Huge"}, "99999999999999999999", 0}),
    RowName());

class JobsTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JobsTest, ReadsACount) {
  const NumberCase& row = GetParam();
  int jobs = -7;
  EXPECT_EQ(readJobs(row.text, &jobs), row.value != 0);
  EXPECT_EQ(jobs, row.value != 0 ? row.value : -7);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, JobsTest,
    ::testing::Values(
        NumberCase{{"One"}, "1", 1}, NumberCase{{"Most"}, "1000000", 1'000'000},
        NumberCase{{"Zero"}, "0", 0}, NumberCase{{"TooMany"}, "1000001", 0},
        NumberCase{{"Negative"}, "-5", 0}, NumberCase{{"Decimal"}, "2.5", 0}),
    RowName());

TEST(CheckKindTest, ReadsTheKindsAndAnyOnly) {
  using K = CheckKind;
  CheckRules rules;
  EXPECT_TRUE(readCheckKind("socks5", &rules));
  EXPECT_EQ(rules.kinds, std::vector<K>{K::kSocks5});
  EXPECT_TRUE(readCheckKind("socks4", &rules));
  EXPECT_EQ(rules.kinds, std::vector<K>{K::kSocks4});
  EXPECT_FALSE(readCheckKind("SOCKS5", &rules));
  EXPECT_FALSE(readCheckKind("https", &rules));
  EXPECT_FALSE(readCheckKind("ANY", &rules));
  EXPECT_EQ(rules.kinds, std::vector<K>{K::kSocks4});
  EXPECT_TRUE(readCheckKind("any", &rules));
  EXPECT_EQ(rules.kinds, (std::vector<K>{K::kHttp, K::kSocks5, K::kSocks4}));
  // The last named wins, as with any option given twice.
  EXPECT_TRUE(readCheckKind("http", &rules));
  EXPECT_EQ(rules.kinds, std::vector<K>{K::kHttp});
  EXPECT_EQ(checkKindName(rules.kinds.front()), "http");
}

}  // namespace
}  // namespace proxysort

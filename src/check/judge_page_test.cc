#include "check/judge_page.h"

#include <gtest/gtest.h>

#include <string_view>

#include "testing/named_row.h"

namespace proxysort {
namespace {

// httpbin's /get, through no proxy.
constexpr std::string_view kHttpbinGet =
    "{\n"
    "  \"args\": {}, \n"
    "  \"headers\": {\n"
    "    \"Accept\": \"*/*\", \n"
    "    \"Host\": \"httpbin.org\", \n"
    "    \"User-Agent\": \"curl/8.5.0\", \n"
    "    \"X-Amzn-Trace-Id\": \"Root=1-65a1b2c3-0123456789abcdef01234567\"\n"
    "  }, \n"
    "  \"origin\": \"1.2.3.4\", \n"
    "  \"url\": \"http://httpbin.org/get\"\n"
    "}\n";

struct OriginRow : NamedRow {
  std::string_view page;
  std::string_view origin;  // "" for none
};

const OriginRow kOriginRows[] = {
    {{"ServerVariableLf"},
     "REMOTE_PORT = 5555\nREMOTE_ADDR = 1.2.3.4\n",
     "1.2.3.4"},
    {{"ServerVariableCrLf"},
     "SERVER_NAME = judge\r\nREMOTE_ADDR = 1.2.3.4\r\nREMOTE_PORT = 1\r\n",
     "1.2.3.4"},
    {{"LowerCaseNameColon"}, "remote_addr: 1.2.3.4\n", "1.2.3.4"},
    {{"DashForUnderscoreNoBlanks"}, "REMOTE-ADDR=1.2.3.4", "1.2.3.4"},
    {{"MixedCaseTabs"}, "Remote_Addr\t=\t1.2.3.4\n", "1.2.3.4"},
    {{"QuotedValue"}, "REMOTE_ADDR = '1.2.3.4'\n", "1.2.3.4"},
    {{"HtmlAroundTheLine"}, "<p>REMOTE_ADDR = 1.2.3.4</p>", "1.2.3.4"},
    // A tag between name and '=' is not read: the name must be followed by
    // blanks or quotes, then ':' or '='.
    {{"HtmlTagBetweenNameAndEqualsNotRead"},
     "<b>REMOTE_ADDR</b> = 1.2.3.4",
     ""},
    {{"NameWithoutSeparatorNotRead"}, "your REMOTE_ADDR is 1.2.3.4", ""},
    {{"JsonCompact"}, "{\"origin\":\"1.2.3.4\"}", "1.2.3.4"},
    {{"JsonListGivesFirst"}, "{\"origin\":\"1.2.3.4, 5.6.7.8\"}", "1.2.3.4"},
    {{"HttpbinGet"}, kHttpbinGet, "1.2.3.4"},
    {{"RemoteAddrBeforeOriginWins"},
     "REMOTE_ADDR = 1.2.3.4\n{\"origin\": \"5.6.7.8\"}",
     "1.2.3.4"},
    {{"OriginBeforeRemoteAddrWins"},
     "{\"origin\": \"5.6.7.8\"}\nREMOTE_ADDR = 1.2.3.4",
     "5.6.7.8"},
    {{"FieldWithoutAddressPassedOver"},
     "origin: ::1\nREMOTE_ADDR = 1.2.3.4",
     "1.2.3.4"},
    {{"NoSuchField"}, "HTTP_HOST = judge\nREMOTE_PORT = 80\n", ""},
    {{"EmptyPage"}, "", ""},
    {{"NameAtEndOfPage"}, "REMOTE_ADDR", ""},
    {{"SeparatorAtEndOfPage"}, "REMOTE_ADDR = ", ""},
    {{"FullStopAfterTheAddress"}, "REMOTE_ADDR: 1.2.3.4.\n", "1.2.3.4"},
    {{"Ipv6Origin"}, "{\"origin\": \"::1\"}", ""},
    // As a server of both versions sees an IPv4 client.
    {{"Ipv4MappedIpv6Origin"}, "{\"origin\": \"::ffff:1.2.3.4\"}", "1.2.3.4"},
    {{"Ipv4MappedUpperCase"}, "REMOTE_ADDR = ::FFFF:1.2.3.4\n", "1.2.3.4"},
    {{"Ipv6PrefixOtherThanMapped"}, "REMOTE_ADDR = ::fffe:1.2.3.4\n", ""},
    {{"UnknownOrigin"}, "{\"origin\": \"unknown\"}", ""},
    {{"FieldAbove255"}, "REMOTE_ADDR = 1.2.3.256\n", ""},
    {{"FourDigitField"}, "REMOTE_ADDR = 1.2.3.1234\n", ""},
    {{"FiveFields"}, "REMOTE_ADDR = 1.2.3.4.5\n", ""},
    {{"ThreeFields"}, "REMOTE_ADDR = 1.2.3\n", ""},
    {{"LongerNameNotRead"}, "REMOTE_ADDR_X = 1.2.3.4\n", ""},
    {{"PrefixedNameNotRemoteAddr"},
     "HTTP_X_REMOTE_ADDR = 9.9.9.9\nREMOTE_ADDR = 1.2.3.4\n",
     "1.2.3.4"},
};

class JudgePageOriginTest : public ::testing::TestWithParam<OriginRow> {};

TEST_P(JudgePageOriginTest, ReadsTheFirstAddressField) {
  EXPECT_EQ(originOf(GetParam().page), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(Pages, JudgePageOriginTest,
                         ::testing::ValuesIn(kOriginRows), RowName());

struct AddressRow : NamedRow {
  std::string_view page;
  std::string_view address;
  bool shown;
};

const AddressRow kAddressRows[] = {
    {{"Exact"}, "1.2.3.4", "1.2.3.4", true},
    {{"InALine"}, "REMOTE_ADDR = 1.2.3.4\n", "1.2.3.4", true},
    {{"DigitBefore"}, "11.2.3.4", "1.2.3.4", false},
    {{"DigitAfter"}, "1.2.3.45", "1.2.3.4", false},
    {{"FieldAfter"}, "1.2.3.4.5", "1.2.3.4", false},
    {{"FieldBefore"}, "0.1.2.3.4", "1.2.3.4", false},
    {{"FullStopAfter"}, "Your IP: 1.2.3.4.", "1.2.3.4", true},
    {{"ForwardedWithPort"}, "Forwarded: for=1.2.3.4:80", "1.2.3.4", true},
    {{"Bracketed"}, "[1.2.3.4]", "1.2.3.4", true},
    {{"Quoted"}, "\"1.2.3.4\"", "1.2.3.4", true},
    {{"AtStartOfPage"}, "1.2.3.4, 5.6.7.8", "1.2.3.4", true},
    {{"AtEndOfPage"}, "X-Forwarded-For: 5.6.7.8, 1.2.3.4", "1.2.3.4", true},
    {{"LaterRealOneAfterAFalseOne"}, "11.2.3.4 and 1.2.3.4", "1.2.3.4", true},
    {{"AnotherAddress"}, "REMOTE_ADDR = 5.6.7.8", "1.2.3.4", false},
    {{"EmptyAddress"}, "1.2.3.4", "", false},
    {{"EmptyPageEmptyAddress"}, "", "", false},
    {{"EmptyPage"}, "", "1.2.3.4", false},
};

class JudgePageAddressTest : public ::testing::TestWithParam<AddressRow> {};

TEST_P(JudgePageAddressTest, FindsTheAddressAsAWhole) {
  EXPECT_EQ(showsAddress(GetParam().page, GetParam().address),
            GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Pages, JudgePageAddressTest,
                         ::testing::ValuesIn(kAddressRows), RowName());

struct HeaderRow : NamedRow {
  std::string_view page;
  bool shown;
};

const HeaderRow kHeaderRows[] = {
    {{"JsonVia"}, "{\"headers\": {\"Via\": \"1.1 squid\"}}", true},
    {{"JsonXForwardedFor"}, "\"X-Forwarded-For\": \"1.2.3.4\"", true},
    {{"ServerVariableXForwardedFor"}, "HTTP_X_FORWARDED_FOR = 1.2.3.4\n", true},
    {{"ServerVariableViaNoBlanks"}, "HTTP_VIA=1.1 squid\n", true},
    {{"RawHeaderLine"}, "GET / HTTP/1.1\r\nvia: 1.1 squid\r\n\r\n", true},
    {{"UpperCase"}, "X-REAL-IP: 1.2.3.4", true},
    {{"UnderscoresWithoutHttp"}, "X_Forwarded_For: 1.2.3.4", true},
    {{"QuoteBetweenNameAndColon"}, "\"Forwarded\" : \"for=1.2.3.4\"", true},
    {{"LastOfTheList"}, "Xroxy-Connection: keep-alive", true},
    {{"ServerVariableProxyConnection"}, "HTTP_PROXY_CONNECTION = close", true},
    {{"ViaInRunningText"}, "served via cache", false},
    {{"TriviaIsNotVia"}, "trivia: x", false},
    {{"UserAgentNotInTheList"}, "User-Agent: curl/8.5.0", false},
    {{"HttpbinWithoutProxyHeaders"}, kHttpbinGet, false},
    {{"LongerName"}, "X-Forwarded-For-Foo: 1.2.3.4", false},
    {{"EndsLikeOne"}, "MyVia: 1.1 squid", false},
    {{"HttpAlone"}, "HTTP: 1.1", false},
    {{"HttpDroppedOnce"}, "HTTP_HTTP_VIA = 1.1 squid", false},
    {{"HtmlTagBetweenNameAndValue"},
     "<td>HTTP_VIA</td><td>1.1 squid</td>",
     false},
    {{"NameAtEndOfPage"}, "Via", false},
    {{"EmptyPage"}, "", false},
};

class JudgePageHeaderTest : public ::testing::TestWithParam<HeaderRow> {};

TEST_P(JudgePageHeaderTest, FindsAProxysHeaderByName) {
  EXPECT_EQ(showsProxyHeader(GetParam().page), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Pages, JudgePageHeaderTest,
                         ::testing::ValuesIn(kHeaderRows), RowName());

struct AnonymityRow : NamedRow {
  std::string_view page;
  std::string_view ownAddress;
  Anonymity anonymity;
};

const AnonymityRow kAnonymityRows[] = {
    {{"TransparentOwnAddressInXForwardedFor"},
     "REMOTE_ADDR = 5.6.7.8\nHTTP_X_FORWARDED_FOR = 1.2.3.4\n",
     "1.2.3.4",
     Anonymity::kTransparent},
    {{"TransparentBeatsAnonymous"},
     "HTTP_VIA = 1.1 squid\nREMOTE_ADDR = 5.6.7.8\n"
     "HTTP_X_FORWARDED_FOR = 1.2.3.4\n",
     "1.2.3.4",
     Anonymity::kTransparent},
    {{"TransparentOwnAddressInOrigin"},
     "{\"origin\": \"1.2.3.4, 5.6.7.8\"}",
     "1.2.3.4",
     Anonymity::kTransparent},
    {{"AnonymousViaOnly"},
     "HTTP_VIA = 1.1 squid\nREMOTE_ADDR = 5.6.7.8\n",
     "1.2.3.4",
     Anonymity::kAnonymous},
    {{"AnonymousAnotherAddressForwarded"},
     "X-Forwarded-For: 11.2.3.4\nREMOTE_ADDR = 5.6.7.8\n",
     "1.2.3.4",
     Anonymity::kAnonymous},
    {{"EliteNeither"}, "REMOTE_ADDR = 5.6.7.8\n", "1.2.3.4", Anonymity::kElite},
    {{"EliteEmptyPage"}, "", "1.2.3.4", Anonymity::kElite},
    {{"EmptyOwnAddressNeverTransparent"},
     "HTTP_VIA = 1.1 squid\nHTTP_X_FORWARDED_FOR = 1.2.3.4\n",
     "",
     Anonymity::kAnonymous},
    {{"EmptyOwnAddressElite"},
     "REMOTE_ADDR = 5.6.7.8\n",
     "",
     Anonymity::kElite},
};

class JudgePageAnonymityTest : public ::testing::TestWithParam<AnonymityRow> {};

TEST_P(JudgePageAnonymityTest, JudgesTheProxy) {
  EXPECT_EQ(anonymityOf(GetParam().page, GetParam().ownAddress),
            GetParam().anonymity);
}

INSTANTIATE_TEST_SUITE_P(Pages, JudgePageAnonymityTest,
                         ::testing::ValuesIn(kAnonymityRows), RowName());

// What a page shows of its headers' values, and whether it names an origin.
TEST(JudgePageFieldsTest, ReadsEachProxyHeadersValue) {
  EXPECT_EQ(proxyHeaderFields("HTTP_VIA = 1.1 vegur\r\nHTTP_HOST = j\n"
                              "{\"X-Forwarded-For\": \"1.2.3.4, 5.6.7.8\",}"),
            (std::vector<ShownHeader>{
                {1, "1.1 vegur"}, {ProxyHeaders{1} << 4, "1.2.3.4, 5.6.7.8"}}));
  EXPECT_EQ(proxyHeaderFields("<td>Via: 1.1 x</td>"),
            (std::vector<ShownHeader>{{1, "1.1 x"}}));
  EXPECT_TRUE(proxyHeaderFields("HTTP_HOST = j\n").empty());
}

TEST(JudgePageFieldsTest, FindsAnotherAddress) {
  EXPECT_EQ(otherAddressIn("1.2.3.4, 5.6.7.8", "1.2.3.4"), "5.6.7.8");
  EXPECT_EQ(otherAddressIn("for=1.2.3.4", "1.2.3.4"), "");
  EXPECT_EQ(otherAddressIn("11.2.3.4", "1.2.3.4"), "11.2.3.4");
  EXPECT_EQ(otherAddressIn("1.1 vegur", "1.2.3.4"), "");
}

TEST(JudgePageFieldsTest, ShowsAnOriginOfAnyVersion) {
  EXPECT_TRUE(showsOrigin("REMOTE_ADDR = 2001:db8::7\n"));
  EXPECT_TRUE(showsOrigin("{\"origin\": \"1.2.3.4\"}"));
  EXPECT_FALSE(showsOrigin("REMOTE_ADDR = \n"));
  EXPECT_FALSE(showsOrigin("HTTP_USER_AGENT = x\n"));
}

}  // namespace
}  // namespace proxysort

#include "intake/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "intake/loader.h"
#include "testing/memory_stream.h"
#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

struct ScreenCase : NamedRow {
  const char* token;
  bool kept;
};

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  OwnedEntryTable table_;
};

TEST_P(ScreenTest, KeepsOnlyDigitsAndDotsBeforeFirstColon) {
  StringSource in(std::string("pad:1 ") + GetParam().token);
  const int lastSlot = loadEntries(in, table_);
  screenEntries(table_, lastSlot);
  EXPECT_EQ(!isEmpty(table_.slot(1)), GetParam().kept);
  if (GetParam().kept) {
    EXPECT_STREQ(table_.slot(1), GetParam().token);
  }
  EXPECT_TRUE(isEmpty(table_.slot(0)));  // "pad" is no address
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ScreenTest,
    ::testing::Values(ScreenCase{{"Plain"}, "192.0.2.7:8080", true},
                      ScreenCase{{"Annotated"}, "192.0.2.7:80@anything", true},
                      ScreenCase{
                          {"SecondColonIgnored"}, "192.0.2.7:x:8080", true},
                      ScreenCase{{"NothingBeforeColon"}, ":8080", true},
                      ScreenCase{{"RunOfDots"}, "1..2:80", true},
                      ScreenCase{{"NoColon"}, "192.0.2.7", false},
                      ScreenCase{{"Letters"}, "abc:80", false},
                      ScreenCase{{"Minus"}, "-1.2.3.4:80", false},
                      ScreenCase{{"AtBeforeColon"}, "192.0.2.7@x:80", false},
                      ScreenCase{{"NonAscii"}, "1.2\xc3\xa9:80", false}),
    RowName());

// What the lenient rule finds in an entry: the text it leaves in the slot,
// "address:port", or nullptr for "not an address".
struct LenientCase : NamedRow {
  std::string token;
  const char* found;
};

class LenientTest : public ::testing::TestWithParam<LenientCase> {
 protected:
  OwnedEntryTable table_;
};

TEST_P(LenientTest, FindsFirstAddressAndPort) {
  StringSource in("pad " + GetParam().token + " 192.0.2.1:80");
  const int lastSlot = loadEntries(in, table_);
  ASSERT_EQ(lastSlot, 3);
  const int emptied = screenEntriesLeniently(table_, lastSlot);
  if (GetParam().found == nullptr) {
    EXPECT_TRUE(isEmpty(table_.slot(1))) << table_.slot(1);
    EXPECT_EQ(emptied, 2);
  } else {
    // What follows an "@" is ignored by every later stage.
    const std::string text = table_.slot(1);
    EXPECT_EQ(text.substr(0, text.find('@')), GetParam().found) << text;
    EXPECT_EQ(emptied, 1);
  }
  EXPECT_TRUE(isEmpty(table_.slot(0)));
  EXPECT_STREQ(table_.slot(2), "192.0.2.1:80") << "the next slot is its own";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LenientTest,
    ::testing::Values(
        LenientCase{{"Plain"}, "1.2.3.4:8080", "1.2.3.4:8080"},
        LenientCase{{"Annotated"}, "1.2.3.4:80@HTTP", "1.2.3.4:80"},
        LenientCase{{"Scheme"}, "http://1.2.3.4:8080", "1.2.3.4:8080"},
        LenientCase{{"SocksScheme"}, "socks5://1.2.3.4:1080", "1.2.3.4:1080"},
        LenientCase{
            {"CredentialsBefore"}, "user:pass@1.2.3.4:8080", "1.2.3.4:8080"},
        LenientCase{
            {"CredentialsAfter"}, "1.2.3.4:8080:user:pass", "1.2.3.4:8080"},
        LenientCase{{"CountryAfter"}, "1.2.3.4:8080:Nigeria", "1.2.3.4:8080"},
        LenientCase{{"CsvRow"}, "1.2.3.4:8080,http,324", "1.2.3.4:8080"},
        LenientCase{{"Quoted"}, "\"1.2.3.4:8080\"", "1.2.3.4:8080"},
        LenientCase{{"AllOfThem"},
                    "socks5://u:p@010.001.000.009:03128:Chile,42",
                    "010.001.000.009:03128"},
        LenientCase{{"AtTheEndOfALongNote"},
                    std::string(900, 'n') + "@1.2.3.4:3128",
                    "1.2.3.4:3128"},
        LenientCase{{"FirstOfTwo"}, "1.2.3.4:80,5.6.7.8:3128", "1.2.3.4:80"},
        // In a URL, the address after the credentials, whatever they hold.
        LenientCase{{"UrlCredentialsHoldingAnAddress"},
                    "http://u1.2.3.4:80:pw@5.6.7.8:3128",
                    "5.6.7.8:3128"},
        LenientCase{{"UrlAfterTheLastAt"},
                    "socks5://u:p@1.2.3.4:80@5.6.7.8:3128",
                    "5.6.7.8:3128"},
        // Where nothing after the last "@" reads, the first match anywhere.
        LenientCase{{"UrlAnnotatedAfter"},
                    "http://1.2.3.4:8080@US-5.6.7",
                    "1.2.3.4:8080"},
        // Not a URL: the first match, credentials or not.
        LenientCase{{"NoSchemeFirstMatch"},
                    "u1.2.3.4:80:pw@5.6.7.8:3128",
                    "1.2.3.4:80"},
        LenientCase{
            {"SecondWhenFirstHasNoPort"}, "1.2.3.4:x/5.6.7.8:80", "5.6.7.8:80"},
        LenientCase{{"AfterALetter"}, "a1.2.3.4:80", "1.2.3.4:80"},
        LenientCase{{"TwoDigitFirstFieldWhole"}, "11.2.3.4:80", "11.2.3.4:80"},
        LenientCase{{"PortZero"}, "1.2.3.4:0", "1.2.3.4:0"},
        LenientCase{{"HighestPort"}, "1.2.3.4:65535", "1.2.3.4:65535"},
        LenientCase{{"DotAfterPort"}, "1.2.3.4:80.5", "1.2.3.4:80"},
        LenientCase{
            {"HighestFields"}, "255.255.255.255:1", "255.255.255.255:1"},
        LenientCase{{"Field256"}, "1.2.3.256:80", nullptr},
        LenientCase{{"FourDigitField"}, "1.2.3.0004:80", nullptr},
        LenientCase{{"ThreeFields"}, "1.2.3:80", nullptr},
        LenientCase{{"EmptyField"}, "1..3.4:80", nullptr},
        LenientCase{{"NoPortDigits"}, "1.2.3.4:", nullptr},
        LenientCase{{"PortWord"}, "1.2.3.4:http", nullptr},
        LenientCase{{"SixDigitPort"}, "1.2.3.4:123456", nullptr},
        LenientCase{{"Port65536"}, "1.2.3.4:65536", nullptr},
        LenientCase{{"NoColon"}, "1.2.3.4", nullptr},
        LenientCase{{"AfterADot"}, ".1.2.3.4:80", nullptr},
        LenientCase{{"AfterADigitAndDot"}, "9.1.2.3.4:80", nullptr},
        LenientCase{{"FiveFields"}, "1.2.3.4.5:80", nullptr},
        LenientCase{{"Words"}, "PROXY", nullptr},
        LenientCase{{"IPv6"}, "[::1]:8080", nullptr},
        // The text kept is cut at 999 bytes, here inside the address.
        LenientCase{{"CutInsideTheAddress"},
                    std::string(992, 'x') + "@1.2.3.4:80",
                    nullptr}),
    RowName());

}  // namespace
}  // namespace proxysort

#include "app/port_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/proxy_list.h"
#include "testing/named_row.h"

namespace proxysort {

bool operator==(const PortGroup& x, const PortGroup& y) {
  return x.port == y.port && x.anyEnding == y.anyEnding &&
         x.everyPort == y.everyPort;
}

namespace {

struct GoodListCase : NamedRow {
  const char* list;
  std::vector<PortGroup> groups;
};

class GoodPortListTest : public ::testing::TestWithParam<GoodListCase> {};

TEST_P(GoodPortListTest, GivesGroupsInListOrder) {
  std::vector<PortGroup> groups;
  std::string err;
  EXPECT_TRUE(readPortList(GetParam().list, &groups, &err)) << err;
  EXPECT_EQ(groups, GetParam().groups);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, GoodPortListTest,
    ::testing::Values(
        GoodListCase{{"One"}, "80", {{80, false}}},
        GoodListCase{{"Default"},
                     "8080*,80*,3128*",
                     {{8080, true}, {80, true}, {3128, true}}},
        GoodListCase{{"OrderKept"},
                     "1080,9999,8080",
                     {{1080, false}, {9999, false}, {8080, false}}},
        GoodListCase{{"Lowest"}, "1", {{1, false}}},
        GoodListCase{{"Highest"}, "65535*", {{65535, true}}},
        GoodListCase{{"PrefixesOfEachOther"},
                     "8*,80,808*",
                     {{8, true}, {80, false}, {808, true}}},
        GoodListCase{{"EveryPortAlone"}, "*", {{0, false, true}}},
        GoodListCase{{"EveryPortLast"},
                     "8080,80*,*",
                     {{8080, false}, {80, true}, {0, false, true}}}),
    RowName());

struct BadListCase : NamedRow {
  const char* list;
  const char* message;
};

class BadPortListTest : public ::testing::TestWithParam<BadListCase> {};

TEST_P(BadPortListTest, NamesTheItem) {
  std::vector<PortGroup> groups;
  std::string err;
  EXPECT_FALSE(readPortList(GetParam().list, &groups, &err));
  EXPECT_EQ(err, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, BadPortListTest,
    ::testing::Values(
        BadListCase{{"Empty"}, "", "the port list is empty"},
        BadListCase{{"EmptyItem"},
                    "80,,3128",
                    "an empty item in the port list '80,,3128'"},
        BadListCase{
            {"TrailingComma"}, "80,", "an empty item in the port list '80,'"},
        BadListCase{
            {"LeadingComma"}, ",80", "an empty item in the port list ',80'"},
        BadListCase{{"Word"}, "http", "'http' in the port list is not a port"},
        BadListCase{{"EveryPortFirst"},
                    "*,80",
                    "'*' in the port list must be its last item"},
        BadListCase{{"EveryPortTwice"},
                    "80,*,*",
                    "'*' in the port list must be its last item"},
        BadListCase{
            {"EveryPortDoubled"}, "**", "'**' in the port list is not a port"},
        BadListCase{
            {"StarInside"}, "8*0", "'8*0' in the port list is not a port"},
        BadListCase{
            {"TwoStars"}, "80**", "'80**' in the port list is not a port"},
        BadListCase{{"Sign"}, "+80", "'+80' in the port list is not a port"},
        BadListCase{{"Negative"}, "-1", "'-1' in the port list is not a port"},
        BadListCase{
            {"Space"}, "80, 3128", "' 3128' in the port list is not a port"},
        BadListCase{{"Zero"},
                    "0",
                    "'0' in the port list is not a port from 1 to 65535"},
        BadListCase{{"ZeroStar"},
                    "0*",
                    "'0*' in the port list is not a port from 1 to 65535"},
        BadListCase{{"AboveHighest"},
                    "65536",
                    "'65536' in the port list is not a port from 1 to 65535"},
        BadListCase{{"FarAboveHighest"},
                    "99999999999999999999",
                    "'99999999999999999999' in the port list is not a port "
                    "from 1 to 65535"},
        BadListCase{{"LeadingZero"},
                    "080",
                    "'080' in the port list has a leading zero"},
        BadListCase{{"LeadingZeroOfTwoDigits"},
                    "08",
                    "'08' in the port list has a leading zero"},
        BadListCase{{"SixDigitsWhoseLastFiveArePort"},
                    "100000",
                    "'100000' in the port list is not a port from 1 to 65535"},
        BadListCase{
            {"Twice"}, "80,80", "'80' in the port list repeats port 80"},
        BadListCase{{"TwiceOnceWithStar"},
                    "80,3128,80*",
                    "'80*' in the port list repeats port 80"}),
    RowName());

// The help shows the default groups as the port list that gives them.
TEST(PortListText, ReadsBackAsTheGroups) {
  EXPECT_EQ(portListText(kDefaultGroups), "8080*,80*,3128*");
  const std::vector<PortGroup> groups = {
      {1080, false}, {8, true}, {0, false, true}};
  std::vector<PortGroup> read;
  std::string err;
  ASSERT_TRUE(readPortList(portListText(groups), &read, &err)) << err;
  EXPECT_EQ(read, groups);
}

}  // namespace
}  // namespace proxysort

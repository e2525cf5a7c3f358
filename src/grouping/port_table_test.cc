#include "grouping/port_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

// A port text, the groups, and the index of the group that takes it (-1 for
// none).
struct LookUpCase : NamedRow {
  const char* port;
  std::vector<PortGroup> groups;
  int group;
};

class PortTableTest : public ::testing::TestWithParam<LookUpCase> {};

TEST_P(PortTableTest, FirstGroupThatTakesThePortWins) {
  const PortTable table(GetParam().groups);
  EXPECT_EQ(table.groupOf(GetParam().port), GetParam().group);
}

const std::vector<PortGroup> kDefault = {
    {8080, true}, {80, true}, {3128, true}};
const std::vector<PortGroup> kExact80 = {{80, false}};

INSTANTIATE_TEST_SUITE_P(
    Ports, PortTableTest,
    ::testing::Values(
        // The usual groups take what the three prefix tests took.
        LookUpCase{{"Default8080"}, "8080", kDefault, 0},
        LookUpCase{{"Default80800"}, "80800", kDefault, 0},
        LookUpCase{{"Default80"}, "80", kDefault, 1},
        LookUpCase{{"Default8000"}, "8000", kDefault, 1},
        LookUpCase{{"Default8081"}, "8081", kDefault, 1},
        LookUpCase{{"Default808"}, "808", kDefault, 1},
        LookUpCase{{"Default80Annotated"}, "80@x:3128", kDefault, 1},
        LookUpCase{{"Default3128"}, "31280", kDefault, 2},
        LookUpCase{{"Default8"}, "8", kDefault, -1},
        LookUpCase{{"Default312"}, "312", kDefault, -1},
        LookUpCase{{"Default080"}, "080", kDefault, -1},
        LookUpCase{{"DefaultEmpty"}, "", kDefault, -1},
        LookUpCase{{"DefaultLetters"}, "x80", kDefault, -1},
        LookUpCase{{"DefaultLongRun"}, "8080999999999999999999", kDefault, 0},
        // A PORT group takes its number, leading zeros and all, up to the
        // first byte that is not a digit.
        LookUpCase{{"Exact80"}, "80", kExact80, 0},
        LookUpCase{{"Exact080"}, "080", kExact80, 0},
        LookUpCase{{"ExactManyZeros"}, "0000000000000080", kExact80, 0},
        LookUpCase{{"Exact80Annotated"}, "80@x", kExact80, 0},
        LookUpCase{{"Exact80Comma"}, "80,US", kExact80, 0},
        LookUpCase{{"Exact8080"}, "8080", kExact80, -1},
        LookUpCase{{"Exact8000"}, "8000", kExact80, -1},
        LookUpCase{{"Exact800"}, "800", kExact80, -1},
        LookUpCase{{"Exact8"}, "8", kExact80, -1},
        LookUpCase{{"ExactWrapsNot"}, "65616", {{80, false}}, -1},
        // 4294967376 is 80 modulo 2^32: a count of ten digits must not wrap.
        LookUpCase{{"ExactTenDigitsWrapNot"}, "4294967376", kExact80, -1},
        LookUpCase{{"ExactHighest"}, "65535", {{65535, false}}, 0},
        LookUpCase{
            {"AboveHighestByPrefix"}, "65536", {{6, true}, {65535, false}}, 0},
        LookUpCase{{"Zero"}, "0", kExact80, -1},
        // The first item in list order wins, whatever its kind.
        LookUpCase{{"StarBeforeExact"}, "8080", {{80, true}, {8080, false}}, 0},
        LookUpCase{{"ExactBeforeStar"}, "8080", {{8080, false}, {80, true}}, 0},
        LookUpCase{
            {"LaterStarTakesRest"}, "8000", {{8080, false}, {80, true}}, 1},
        LookUpCase{
            {"ShortestPrefixFirst"}, "80801", {{8, true}, {8080, true}}, 0},
        LookUpCase{
            {"FiveDigitPrefix"}, "655359", {{8, false}, {65535, true}}, 1},
        LookUpCase{{"NoSixthDigitPrefix"}, "6553599", {{65535, false}}, -1}),
    RowName());

// Any list the command line can hold: every port, the last one first.
TEST(PortTable, EveryPortInAList) {
  std::vector<PortGroup> groups;
  for (int port = 65535; port >= 1; --port) {
    groups.push_back({static_cast<std::uint16_t>(port), false});
  }
  const PortTable table(groups);
  EXPECT_EQ(table.size(), 65535);
  EXPECT_EQ(table.groupOf("65535"), 0);
  EXPECT_EQ(table.groupOf("1"), 65534);
  EXPECT_EQ(table.groupOf("080"), 65535 - 80);
}

// "*" last: every port text that is a port and no earlier item takes, and
// the port its entry is written with (0: not taken).
struct EveryPortCase : NamedRow {
  const char* port;
  int group;
  std::uint16_t own;
};

class EveryPortTest : public ::testing::TestWithParam<EveryPortCase> {};

TEST_P(EveryPortTest, TakesEveryPortLeft) {
  const std::vector<PortGroup> groups = {{8080, false}, {0, false, true}};
  const PortTable table(groups);
  EXPECT_EQ(table.everyPortGroup(), 1);
  EXPECT_EQ(table.groupOf(GetParam().port), GetParam().group);
  EXPECT_EQ(ownPort(GetParam().port), GetParam().own);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, EveryPortTest,
    ::testing::Values(EveryPortCase{{"EarlierItemFirst"}, "8080", 0, 8080},
                      EveryPortCase{{"Other"}, "3128", 1, 3128},
                      EveryPortCase{{"LeadingZeros"}, "0080", 1, 80},
                      EveryPortCase{{"Highest"}, "65535", 1, 65535},
                      EveryPortCase{{"Lowest"}, "1", 1, 1},
                      EveryPortCase{{"Annotated"}, "3@x", 1, 3},
                      EveryPortCase{{"Zero"}, "0", -1, 0},
                      EveryPortCase{{"AboveHighest"}, "65536", -1, 0},
                      EveryPortCase{{"FarAbove"}, "99999999999", -1, 0},
                      EveryPortCase{{"LetterAfter"}, "80a", -1, 0},
                      EveryPortCase{{"CommaAfter"}, "80,US", -1, 0},
                      EveryPortCase{{"Empty"}, "", -1, 0},
                      EveryPortCase{{"EmptyBeforeAt"}, "@80", -1, 0}),
    RowName());

}  // namespace
}  // namespace proxysort

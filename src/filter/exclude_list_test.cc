#include "filter/exclude_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

constexpr std::uint32_t ip(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                           std::uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

struct ExcludeCase : NamedRow {
  std::string text;
  std::vector<std::uint32_t> in;   // left out
  std::vector<std::uint32_t> out;  // kept
  std::string err;                 // expected; "" for a list read whole
};

class ExcludeListTest : public ::testing::TestWithParam<ExcludeCase> {};

TEST_P(ExcludeListTest, ReadsTheRanges) {
  const ExcludeCase& row = GetParam();
  RangeTable table;
  std::string err;
  const bool read = readExcludeList(row.text, &table, &err);
  EXPECT_EQ(err, row.err);
  EXPECT_EQ(read, row.err.empty());
  table.seal();
  for (const std::uint32_t a : row.in) EXPECT_EQ(table.markOf(a), 1) << a;
  for (const std::uint32_t a : row.out) EXPECT_EQ(table.markOf(a), 0) << a;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExcludeListTest,
    ::testing::Values(
        ExcludeCase{{"Empty"}, "", {}, {ip(1, 2, 3, 4)}, ""},
        ExcludeCase{{"Address"},
                    "1.2.3.4\n",
                    {ip(1, 2, 3, 4)},
                    {ip(1, 2, 3, 3), ip(1, 2, 3, 5)},
                    ""},
        ExcludeCase{{"RangeEdges"},
                    "1.2.3.0/24",
                    {ip(1, 2, 3, 0), ip(1, 2, 3, 255)},
                    {ip(1, 2, 2, 255), ip(1, 2, 4, 0)},
                    ""},
        ExcludeCase{{"Slash32"},
                    "9.9.9.9/32\r\n",
                    {ip(9, 9, 9, 9)},
                    {ip(9, 9, 9, 8), ip(9, 9, 9, 10)},
                    ""},
        ExcludeCase{
            {"Slash0"}, "0.0.0.0/0", {0, ip(128, 0, 0, 0), ~0u}, {}, ""},
        ExcludeCase{{"LeadingZeros"},
                    "010.001.000.009\n",
                    {ip(10, 1, 0, 9)},
                    {ip(8, 1, 0, 9)},
                    ""},
        ExcludeCase{{"CommentsBothKinds"},
                    "# DROP list\n; another\n\n  \t\n1.2.3.4\n",
                    {ip(1, 2, 3, 4)},
                    {},
                    ""},
        ExcludeCase{{"TrailingComments"},
                    "1.2.3.0/24 ; SBL123\n5.6.7.8 # mine\n",
                    {ip(1, 2, 3, 7), ip(5, 6, 7, 8)},
                    {ip(5, 6, 7, 9)},
                    ""},
        ExcludeCase{{"BlanksAroundEachPart"},
                    " \t1.2.3.0 / 24 \t; SBL1\r\n\f5.6.7.8\v#\n",
                    {ip(1, 2, 3, 9), ip(5, 6, 7, 8)},
                    {ip(1, 2, 4, 0)},
                    ""},
        // As Windows editors save it; only at the very start.
        ExcludeCase{{"ByteOrderMarkFirst"},
                    "\xEF\xBB\xBF"
                    "1.2.3.4\n",
                    {ip(1, 2, 3, 4)},
                    {ip(1, 2, 3, 5)},
                    ""},
        ExcludeCase{{"ByteOrderMarkLater"},
                    "1.2.3.4\n\xEF\xBB\xBF"
                    "5.6.7.8\n",
                    {},
                    {},
                    "2: '???5.6.7.8' is not an address or a range"},
        ExcludeCase{{"FieldAbove255"},
                    "1.2.3.4\n1.2.3.256\n",
                    {},
                    {},
                    "2: '1.2.3.256' is not an address or a range"},
        ExcludeCase{{"QuotedSafely"},
                    std::string("1.2.3.4\n\x01x\0y\n", 13),
                    {},
                    {},
                    "2: '?x?y' is not an address or a range"},
        ExcludeCase{{"QuotedShort"},
                    std::string(70, 'z'),
                    {},
                    {},
                    "1: '" + std::string(60, 'z') +
                        "...' is not an address or a range"},
        ExcludeCase{{"PrefixAbove32"},
                    "1.2.3.0/33",
                    {},
                    {},
                    "1: '1.2.3.0/33' is not an address or a range"},
        ExcludeCase{{"ThreeFields"},
                    "\n1.2.3 ; short\n",
                    {},
                    {},
                    "2: '1.2.3 ; short' is not an address or a range"},
        ExcludeCase{{"FiveFields"},
                    "1.2.3.4.5",
                    {},
                    {},
                    "1: '1.2.3.4.5' is not an address or a range"},
        ExcludeCase{{"EmptyPrefix"},
                    "1.2.3.4/",
                    {},
                    {},
                    "1: '1.2.3.4/' is not an address or a range"},
        ExcludeCase{{"Words"},
                    "hello",
                    {},
                    {},
                    "1: 'hello' is not an address or a range"}),
    RowName());

}  // namespace
}  // namespace proxysort

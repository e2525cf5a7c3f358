#include "filter/range_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

constexpr std::uint32_t ip(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                           std::uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

struct Prefix {
  std::uint32_t address;
  int bits;
  std::uint8_t mark;
};

struct RangeCase : NamedRow {
  std::vector<Prefix> prefixes;
  std::uint32_t address;
  std::uint8_t mark;  // expected
};

class RangeTableTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeTableTest, FindsTheMark) {
  const RangeCase& row = GetParam();
  RangeTable table;
  for (const Prefix& p : row.prefixes)
    table.addPrefix(p.address, p.bits, p.mark);
  table.seal();
  EXPECT_EQ(table.markOf(row.address), row.mark);
}

const std::vector<Prefix> kSlash24 = {{ip(1, 2, 3, 0), 24, 1}};
// Three ranges that touch or overlap, and one apart, of two marks.
const std::vector<Prefix> kMixed = {{ip(10, 0, 1, 0), 24, 1},
                                    {ip(10, 0, 0, 0), 24, 1},
                                    {ip(10, 0, 0, 128), 25, 1},
                                    {ip(10, 0, 2, 0), 24, 2},
                                    {ip(200, 1, 1, 1), 32, 1}};

// A /8 that spans sixteen slices of the look-up (the top 12 bits), two
// ranges in one slice, and ranges that end and start at a slice's edge.
const std::vector<Prefix> kSlices = {{ip(20, 0, 0, 0), 8, 1},
                                     {ip(40, 0, 0, 0), 24, 1},
                                     {ip(40, 0, 2, 0), 24, 1},
                                     {ip(50, 0, 0, 0), 12, 1},
                                     {ip(50, 32, 0, 0), 12, 2}};

INSTANTIATE_TEST_SUITE_P(
    Rows, RangeTableTest,
    ::testing::Values(
        RangeCase{{"Empty"}, {}, ip(1, 2, 3, 4), 0},
        RangeCase{{"BeforeFirst"}, kSlash24, ip(1, 2, 2, 255), 0},
        RangeCase{{"First"}, kSlash24, ip(1, 2, 3, 0), 1},
        RangeCase{{"Last"}, kSlash24, ip(1, 2, 3, 255), 1},
        RangeCase{{"AfterLast"}, kSlash24, ip(1, 2, 4, 0), 0},
        RangeCase{
            {"HostBitsIgnored"}, {{ip(1, 2, 3, 99), 24, 1}}, ip(1, 2, 3, 0), 1},
        RangeCase{{"Slash32In"}, {{ip(5, 6, 7, 8), 32, 1}}, ip(5, 6, 7, 8), 1},
        RangeCase{
            {"Slash32Below"}, {{ip(5, 6, 7, 8), 32, 1}}, ip(5, 6, 7, 7), 0},
        RangeCase{
            {"Slash32Above"}, {{ip(5, 6, 7, 8), 32, 1}}, ip(5, 6, 7, 9), 0},
        RangeCase{{"Slash0Lowest"}, {{ip(9, 9, 9, 9), 0, 1}}, 0, 1},
        RangeCase{{"Slash0Highest"}, {{ip(9, 9, 9, 9), 0, 1}}, ~0u, 1},
        RangeCase{{"TopRangeLast"}, {{ip(255, 255, 255, 0), 24, 1}}, ~0u, 1},
        RangeCase{{"MergedFirst"}, kMixed, ip(10, 0, 0, 0), 1},
        RangeCase{{"MergedJoin"}, kMixed, ip(10, 0, 1, 0), 1},
        RangeCase{{"MergedLast"}, kMixed, ip(10, 0, 1, 255), 1},
        RangeCase{{"OtherMarkFirst"}, kMixed, ip(10, 0, 2, 0), 2},
        RangeCase{{"OtherMarkLast"}, kMixed, ip(10, 0, 2, 255), 2},
        RangeCase{{"BetweenRanges"}, kMixed, ip(10, 0, 3, 0), 0},
        RangeCase{{"LoneRange"}, kMixed, ip(200, 1, 1, 1), 1},
        RangeCase{{"SpansIntoSlice"}, kSlices, ip(20, 16, 0, 0), 1},
        RangeCase{{"SpansToLastSlice"}, kSlices, ip(20, 255, 255, 255), 1},
        RangeCase{{"BetweenTwoInOneSlice"}, kSlices, ip(40, 0, 1, 5), 0},
        RangeCase{{"SecondInOneSlice"}, kSlices, ip(40, 0, 2, 5), 1},
        RangeCase{{"EndsAtSliceEdge"}, kSlices, ip(50, 15, 255, 255), 1},
        RangeCase{{"SliceAfterTheEnd"}, kSlices, ip(50, 16, 0, 0), 0},
        RangeCase{{"StartsAtSliceEdge"}, kSlices, ip(50, 32, 0, 0), 2},
        RangeCase{{"SliceBeforeTheStart"}, kSlices, ip(50, 31, 255, 255), 0}),
    RowName());

TEST(RangeTableMerge, TouchingRangesOfOneMarkBecomeOne) {
  RangeTable table;
  for (const Prefix& p : kMixed) table.addPrefix(p.address, p.bits, p.mark);
  table.seal();
  EXPECT_EQ(table.size(), 3u);
}

// Many ranges of every size, as a block list has, against a scan of them
// all: the look-up by slices must find what the scan finds, at each range's
// edges and at random addresses.
TEST(RangeTableScan, FindsWhatAScanFinds) {
  std::uint32_t state = 20261218;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state;
  };
  struct Span {
    std::uint32_t first, last;
  };
  std::vector<Span> spans;
  RangeTable table;
  for (int i = 0; i < 600; ++i) {
    const int bits = 8 + static_cast<int>(next() >> 8) % 25;
    const std::uint32_t address = next();
    table.addPrefix(address, bits, 1);
    const std::uint32_t host = bits == 32 ? 0 : ~0u >> bits;
    spans.push_back({address & ~host, address | host});
  }
  table.seal();
  std::vector<std::uint32_t> probes;
  for (const Span& s : spans) {
    probes.insert(probes.end(), {s.first - 1, s.first, s.last, s.last + 1});
  }
  for (int i = 0; i < 4000; ++i) probes.push_back(next());
  for (const std::uint32_t a : probes) {
    bool held = false;
    for (const Span& s : spans) held = held || (s.first <= a && a <= s.last);
    ASSERT_EQ(table.markOf(a), held ? 1 : 0) << a;
  }
}

}  // namespace
}  // namespace proxysort

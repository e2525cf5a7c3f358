#include "grouping/record_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

// Records added under the groups `groups` (record i is {i, 0, 0, 0}).
struct GatherCase : NamedRow {
  int groupCount;
  std::vector<int> groups;
};

class GatherTest : public ::testing::TestWithParam<GatherCase> {
 protected:
  OwnedRecordTable table_;
};

// Each group's records end up in its range, none lost or doubled.
TEST_P(GatherTest, EachGroupInItsOwnRange) {
  const GatherCase& row = GetParam();
  for (std::size_t i = 0; i < row.groups.size(); ++i) {
    ASSERT_TRUE(table_.add({static_cast<int>(i), 0, 0, 0}, row.groups[i]));
  }
  const std::vector<int> start = table_.gatherByGroup(row.groupCount);
  ASSERT_EQ(start.size(), static_cast<std::size_t>(row.groupCount) + 1);
  EXPECT_EQ(start.back(), table_.count());
  for (int g = 0; g < row.groupCount; ++g) {
    std::vector<int> expected;
    for (std::size_t i = 0; i < row.groups.size(); ++i) {
      if (row.groups[i] == g) expected.push_back(static_cast<int>(i));
    }
    std::vector<int> got;
    for (int at = start[g]; at < start[g + 1]; ++at) {
      got.push_back(table_.records()[at].a);
      EXPECT_EQ(table_.groups()[at], static_cast<std::uint32_t>(g));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "group " << g;
  }
}

std::vector<int> cycling(int count, int groups) {
  std::vector<int> result;
  for (int i = 0; i < count; ++i) result.push_back((i * 7 + 3) % groups);
  return result;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, GatherTest,
    ::testing::Values(
        GatherCase{{"Empty"}, 3, {}}, GatherCase{{"NoGroups"}, 0, {}},
        GatherCase{{"AlreadyGathered"}, 3, {0, 0, 1, 2, 2}},
        GatherCase{{"Reversed"}, 3, {2, 2, 1, 0, 0}},
        GatherCase{{"Interleaved"}, 3, {1, 0, 2, 1, 0, 2, 0}},
        GatherCase{{"EmptyGroupsBetween"}, 5, {4, 0, 4, 0}},
        GatherCase{{"OneGroupOfMany"}, 1000, {999}},
        GatherCase{{"Full"}, 13, cycling(OwnedRecordTable::kTestRecords, 13)}),
    RowName());

// The room reserved is the room there is: a record past it is refused.
TEST(RecordTable, RefusesRecordPastWhatWasReserved) {
  OwnedRecordTable table(1000);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(table.add({}, 0));
  EXPECT_FALSE(table.add({1, 1, 1, 1}, 0));
  EXPECT_EQ(table.count(), 1000);
}

// Storage that refuses leaves the table as it was.
TEST(RecordTable, RefusedRoomKeepsTheTable) {
  HeapStorage storage(20 * 100);
  HeapStorage scratch;
  RecordTable table(storage, scratch);
  ASSERT_TRUE(table.reserve(100));
  ASSERT_TRUE(table.add({1, 2, 3, 4}, 0));
  EXPECT_FALSE(table.reserve(101));
  EXPECT_EQ(table.count(), 1);
  EXPECT_EQ(table.records()[0], (AddressRecord{1, 2, 3, 4}));
}

}  // namespace
}  // namespace proxysort

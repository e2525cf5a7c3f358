#include "grouping/order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

struct OrderCase : NamedRow {
  std::vector<AddressRecord> input;
  std::vector<AddressRecord> expected;
};

class OrderGroupTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderGroupTest, SortsHighestFirst) {
  std::vector<AddressRecord> records = GetParam().input;
  std::vector<std::uint32_t> scratch(2 * records.size());
  orderGroup(records, scratch.data());
  EXPECT_EQ(records, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, OrderGroupTest,
    ::testing::Values(
        OrderCase{{"Empty"}, {}, {}},
        OrderCase{{"One"}, {{1, 2, 3, 4}}, {{1, 2, 3, 4}}},
        OrderCase{
            {"DuplicatesKeptTogether"},
            {{10, 0, 0, 2}, {10, 0, 0, 1}, {9, 0, 0, 255}, {10, 0, 0, 2}},
            {{10, 0, 0, 2}, {10, 0, 0, 2}, {10, 0, 0, 1}, {9, 0, 0, 255}}},
        OrderCase{{"NumbersNotText"},
                  {{2, 0, 0, 0}, {10, 0, 0, 0}, {1, 2, 3, 5}, {1, 2, 3, 40}},
                  {{10, 0, 0, 0}, {2, 0, 0, 0}, {1, 2, 3, 40}, {1, 2, 3, 5}}},
        OrderCase{{"EarlierFieldDecides"},
                  {{1, 9, 9, 9}, {2, 0, 0, 0}, {1, 9, 10, 0}},
                  {{2, 0, 0, 0}, {1, 9, 10, 0}, {1, 9, 9, 9}}},
        OrderCase{{"LargestField"},
                  {{0, 0, 0, 0}, {2147483647, 0, 0, 0}, {255, 0, 0, 0}},
                  {{2147483647, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}}},
        // Fields of at most 255 are ordered as 32-bit keys; one field of
        // 256 sends the group to the comparison sort. Both orders agree.
        OrderCase{
            {"KeyOrderAllFieldsAtMost255"},
            {{1, 255, 0, 0}, {2, 0, 0, 0}, {1, 255, 0, 1}, {1, 0, 255, 255}},
            {{2, 0, 0, 0}, {1, 255, 0, 1}, {1, 255, 0, 0}, {1, 0, 255, 255}}},
        OrderCase{
            {"ComparisonOrderWithAField256"},
            {{1, 255, 0, 0}, {2, 0, 0, 0}, {1, 256, 0, 1}, {1, 0, 255, 255}},
            {{2, 0, 0, 0}, {1, 256, 0, 1}, {1, 255, 0, 0}, {1, 0, 255, 255}}}),
    RowName());

}  // namespace
}  // namespace proxysort

#include "grouping/order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace proxysort {
namespace {

struct OrderCase {
  const char* name;
  // Shows the row's name, not its bytes, in test listings.
  friend void PrintTo(const OrderCase& row, std::ostream* os) {
    *os << row.name;
  }
  std::vector<AddressRecord> input;
  std::vector<AddressRecord> expected;
};

class OrderGroupTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderGroupTest, SortsHighestFirst) {
  RecordTable records;
  for (const AddressRecord& r : GetParam().input) records.add(r);
  orderGroup(records);
  EXPECT_EQ(std::vector<AddressRecord>(records.begin(), records.end()),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, OrderGroupTest,
    ::testing::Values(
        OrderCase{"Empty", {}, {}},
        OrderCase{"One", {{1, 2, 3, 4}}, {{1, 2, 3, 4}}},
        OrderCase{
            "DuplicatesKeptTogether",
            {{10, 0, 0, 2}, {10, 0, 0, 1}, {9, 0, 0, 255}, {10, 0, 0, 2}},
            {{10, 0, 0, 2}, {10, 0, 0, 2}, {10, 0, 0, 1}, {9, 0, 0, 255}}},
        OrderCase{"NumbersNotText",
                  {{2, 0, 0, 0}, {10, 0, 0, 0}, {1, 2, 3, 5}, {1, 2, 3, 40}},
                  {{10, 0, 0, 0}, {2, 0, 0, 0}, {1, 2, 3, 40}, {1, 2, 3, 5}}},
        OrderCase{"EarlierFieldDecides",
                  {{1, 9, 9, 9}, {2, 0, 0, 0}, {1, 9, 10, 0}},
                  {{2, 0, 0, 0}, {1, 9, 10, 0}, {1, 9, 9, 9}}},
        OrderCase{"SignedComparison",
                  {{-1, 0, 0, 0}, {0, 0, 0, 0}, {2147483647, 0, 0, 0}},
                  {{2147483647, 0, 0, 0}, {0, 0, 0, 0}, {-1, 0, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace proxysort

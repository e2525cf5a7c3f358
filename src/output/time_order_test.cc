#include "output/time_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

struct TimeOrderCase : NamedRow {
  std::vector<std::uint32_t> ms;     // line i's time; empty: no time column
  std::vector<std::size_t> written;  // the lines, as they were, in order
};

class TimeOrderTest : public ::testing::TestWithParam<TimeOrderCase> {};

// Every column of a line moves with it: the records, their ports, times,
// kinds, kind names, and the text columns.
TEST_P(TimeOrderTest, MovesEveryColumnWithItsLine) {
  const TimeOrderCase& row = GetParam();
  const std::size_t count = row.written.size();
  std::vector<AddressRecord> records;
  std::vector<std::uint16_t> ports;
  std::vector<CheckKind> kinds;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    records.push_back({10, 0, 0, static_cast<std::int32_t>(i)});
    ports.push_back(static_cast<std::uint16_t>(1000 + i));
    kinds.push_back(i % 2 == 0 ? CheckKind::kHttp : CheckKind::kSocks5);
    texts.push_back(std::string("t").append(std::to_string(i)));
  }
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  GroupLines lines;
  lines.records = records;
  lines.ports = ports;
  lines.ms = row.ms;
  lines.kinds = kinds;
  lines.kindNames = views;
  lines.anonymity = views;
  lines.country = views;
  lines.user = views;
  lines.password = views;
  GroupLines group[] = {lines, GroupLines{}};
  TimeOrder order;
  order.reorder(group);
  const GroupLines& got = group[0];
  ASSERT_EQ(got.records.size(), count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = row.written[k];
    SCOPED_TRACE(std::string("line ").append(std::to_string(k)));
    EXPECT_EQ(got.records[k], records[i]);
    EXPECT_EQ(got.ports[k], ports[i]);
    if (!row.ms.empty()) {
      EXPECT_EQ(got.ms[k], row.ms[i]);
    }
    EXPECT_EQ(got.kinds[k], kinds[i]);
    for (const auto* column : {&got.kindNames, &got.anonymity, &got.country,
                               &got.user, &got.password}) {
      EXPECT_EQ((*column)[k], views[i]);
    }
  }
  EXPECT_TRUE(group[1].records.empty());
  EXPECT_TRUE(group[1].ms.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TimeOrderTest,
    ::testing::Values(
        TimeOrderCase{{"QuickestFirst"}, {300, 0, 150}, {1, 2, 0}},
        TimeOrderCase{{"EqualTimesKeepTheirOrder"}, {5, 9, 5, 1}, {3, 0, 2, 1}},
        TimeOrderCase{{"AlreadyInOrder"}, {0, 1, 2}, {0, 1, 2}},
        TimeOrderCase{{"NoTimeColumnStays"}, {}, {0, 1, 2}},
        TimeOrderCase{{"Empty"}, {}, {}}),
    RowName());

}  // namespace
}  // namespace proxysort

#include "grouping/ported_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

struct PortedCase : NamedRow {
  PortedRecords given;
  bool unique;
  PortedRecords expected;
  int dropped;
};

class PortedRecordsTest : public ::testing::TestWithParam<PortedCase> {};

TEST_P(PortedRecordsTest, AddressHighToLowThenPortLowToHigh) {
  PortedRecords group = GetParam().given;
  orderPorted(&group);
  const int dropped = GetParam().unique ? dropPortedRepeats(&group) : 0;
  EXPECT_EQ(group.records, GetParam().expected.records);
  EXPECT_EQ(group.ports, GetParam().expected.ports);
  EXPECT_EQ(dropped, GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, PortedRecordsTest,
    ::testing::Values(
        PortedCase{{"Empty"}, {}, false, {}, 0},
        PortedCase{{"AddressesHighFirst"},
                   {{{1, 0, 0, 0}, {9, 0, 0, 0}, {5, 0, 0, 0}}, {1, 2, 3}},
                   false,
                   {{{9, 0, 0, 0}, {5, 0, 0, 0}, {1, 0, 0, 0}}, {2, 3, 1}},
                   0},
        PortedCase{{"PortsLowFirst"},
                   {{{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}, {8080, 3, 80}},
                   false,
                   {{{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}, {3, 80, 8080}},
                   0},
        PortedCase{{"RepeatsStay"},
                   {{{1, 2, 3, 4}, {1, 2, 3, 4}}, {80, 80}},
                   false,
                   {{{1, 2, 3, 4}, {1, 2, 3, 4}}, {80, 80}},
                   0},
        PortedCase{{"UniqueByAddressAndPort"},
                   {{{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 3, 4}},
                    {80, 3, 80, 80}},
                   true,
                   {{{1, 2, 3, 5}, {1, 2, 3, 4}, {1, 2, 3, 4}}, {80, 3, 80}},
                   1}),
    RowName());

}  // namespace
}  // namespace proxysort

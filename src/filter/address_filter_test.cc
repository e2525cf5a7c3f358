#include "filter/address_filter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

// Places 1.x.x.x in GB, 2.x.x.x in SE, nothing else; fails on 9.x.x.x.
class PretendPlacer : public CountryPlacer {
 public:
  bool place(std::uint32_t address, CountryCode* code) const override {
    const std::uint32_t first = address >> 24;
    *code = first == 1   ? countryCode('G', 'B')
            : first == 2 ? countryCode('S', 'E')
                         : kNoCountry;
    return first != 9;
  }
};

struct FilterCase : NamedRow {
  std::vector<AddressRecord> records;
  const char* excluded;  // one range, or ""
  std::vector<CountryCode> countries;
  std::vector<CountryCode> notCountries;
  std::vector<AddressRecord> kept;  // expected
  int excludedCount;
  int otherCountry;
  bool ok = true;
};

const CountryCode GB = countryCode('G', 'B');
const CountryCode SE = countryCode('S', 'E');
const AddressRecord kGb{1, 0, 0, 1};
const AddressRecord kSe{2, 0, 0, 1};
const AddressRecord kNowhere{3, 0, 0, 1};
const AddressRecord kAbove255{1, 0, 0, 256};
const std::vector<AddressRecord> kAll = {kGb, kSe, kNowhere, kAbove255};

class AddressFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(AddressFilterTest, KeepsWhatTheRulesKeep) {
  const FilterCase& row = GetParam();
  OwnedRecordTable records;
  records.reserve(static_cast<int>(row.records.size()));
  for (std::size_t i = 0; i < row.records.size(); ++i) {
    records.add(row.records[i], static_cast<int>(i % 2));
  }
  RangeTable excluded;
  if (*row.excluded != '\0') excluded.addPrefix(row.records[0].a << 24, 8, 1);
  excluded.seal();
  const PretendPlacer placer;
  AddressRules rules;
  if (*row.excluded != '\0') rules.excluded = &excluded;
  rules.placer = &placer;
  rules.countries = row.countries;
  rules.notCountries = row.notCountries;
  AddressCounts counts;
  EXPECT_EQ(screenAddresses(records, rules, &counts), row.ok);
  if (!row.ok) return;
  const auto kept = records.records();
  EXPECT_EQ(std::vector<AddressRecord>(kept.begin(), kept.end()), row.kept);
  EXPECT_EQ(counts.excluded, row.excludedCount);
  EXPECT_EQ(counts.otherCountry, row.otherCountry);
  // Each record keeps its group.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto at = std::find(row.records.begin(), row.records.end(), kept[i]);
    EXPECT_EQ(records.groups()[i],
              static_cast<std::uint32_t>((at - row.records.begin()) % 2));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddressFilterTest,
    ::testing::Values(
        FilterCase{{"NoRules"}, kAll, "", {}, {}, kAll, 0, 0},
        FilterCase{{"Country"}, kAll, "", {GB}, {}, {kGb}, 0, 3},
        FilterCase{{"TwoCountries"}, kAll, "", {GB, SE}, {}, {kGb, kSe}, 0, 2},
        FilterCase{{"ExcludeCountryKeepsUnplaced"},
                   kAll,
                   "",
                   {},
                   {GB},
                   {kSe, kNowhere, kAbove255},
                   0,
                   1},
        FilterCase{{"BothLists"}, kAll, "", {GB, SE}, {SE}, {kGb}, 0, 3},
        FilterCase{{"RangeFirst"}, kAll, "1/8", {GB, SE}, {}, {kSe}, 1, 2},
        FilterCase{{"RangeNotOnAbove255"},
                   {kSe, kAbove255},
                   "2/8",
                   {},
                   {},
                   {kAbove255},
                   1,
                   0},
        FilterCase{
            {"PlacerFails"}, {{9, 0, 0, 1}}, "", {GB}, {}, {}, 0, 0, false}),
    RowName());

// Where proxies are tried, the stage also leaves out what trying cannot
// reach, each counted by why, after -x and before the countries.
struct TriedCase : NamedRow {
  bool tried;
  bool tryPrivate;
  bool excludeTen;  // -x 10.0.0.0/8
  std::vector<AddressRecord> kept;
  AddressCounts counts;
};

const AddressRecord kPublic{1, 0, 0, 1};
const AddressRecord kTen{10, 0, 0, 1};
const AddressRecord kLoopback{127, 0, 0, 1};
const AddressRecord kThisNetwork{0, 0, 0, 1};
const AddressRecord kMulticast{224, 0, 0, 1};

class TriedAddressTest : public ::testing::TestWithParam<TriedCase> {};

TEST_P(TriedAddressTest, LeavesOutWhatTryingCannotReach) {
  const TriedCase& row = GetParam();
  OwnedRecordTable records;
  const std::vector<AddressRecord> all = {kPublic,      kTen,       kLoopback,
                                          kThisNetwork, kMulticast, kAbove255};
  records.reserve(static_cast<int>(all.size()));
  for (const AddressRecord& r : all) records.add(r, 0);
  RangeTable ten;
  ten.addPrefix(10u << 24, 8, 1);
  ten.seal();
  const PretendPlacer placer;
  AddressRules rules;
  if (row.excludeTen) rules.excluded = &ten;
  rules.placer = &placer;
  rules.notCountries = {SE};  // looked up last; places none of these
  rules.tried = row.tried;
  rules.tryPrivate = row.tryPrivate;
  AddressCounts counts;
  ASSERT_TRUE(screenAddresses(records, rules, &counts));
  const auto kept = records.records();
  EXPECT_EQ(std::vector<AddressRecord>(kept.begin(), kept.end()), row.kept);
  EXPECT_EQ(counts.excluded, row.counts.excluded);
  EXPECT_EQ(counts.fieldAbove255, row.counts.fieldAbove255);
  EXPECT_EQ(counts.notPublic, row.counts.notPublic);
  EXPECT_EQ(counts.nowhere, row.counts.nowhere);
  EXPECT_EQ(counts.otherCountry, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, TriedAddressTest,
                         ::testing::Values(TriedCase{{"NotTriedKeepsThemAll"},
                                                     false,
                                                     false,
                                                     false,
                                                     {kPublic, kTen, kLoopback,
                                                      kThisNetwork, kMulticast,
                                                      kAbove255},
                                                     {}},
                                           TriedCase{{"TriedKeepsThePublicOne"},
                                                     true,
                                                     false,
                                                     false,
                                                     {kPublic},
                                                     {0, 1, 2, 2, 0}},
                                           TriedCase{{"PrivateTriedWhenAsked"},
                                                     true,
                                                     true,
                                                     false,
                                                     {kPublic, kTen, kLoopback},
                                                     {0, 1, 0, 2, 0}},
                                           TriedCase{{"ExcludedCountsFirst"},
                                                     true,
                                                     false,
                                                     true,
                                                     {kPublic},
                                                     {1, 1, 1, 2, 0}}),
                         RowName());

}  // namespace
}  // namespace proxysort

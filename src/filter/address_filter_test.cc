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

}  // namespace
}  // namespace proxysort

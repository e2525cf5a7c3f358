#include "grouping/collect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "intake/loader.h"
#include "testing/memory_stream.h"
#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

const PortGroup kGroups[] = {
    {"8080", ":8080"}, {"80", ":80"}, {"3128", ":3128"}};

struct ReadCase : NamedRow {
  const char* text;
  std::optional<AddressRecord> record;
};

class ReadAddressTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  OwnedTable<EntryTable> table_;
  OwnedTable<RecordTable> records_;
};

// The address before a matching port becomes the record, or nothing.
TEST_P(ReadAddressTest, ReadsFourDecimalFields) {
  StringSource in(std::string(GetParam().text) + ":80");
  const CollectCounts counts =
      collectGroups(table_, loadEntries(in, table_), kGroups, records_);
  ASSERT_EQ(records_.count(), GetParam().record.has_value() ? 1 : 0);
  EXPECT_EQ(counts.unreadable, GetParam().record.has_value() ? 0 : 1);
  if (GetParam().record) {
    ASSERT_EQ(records_.group(1).size(), 1u);
    EXPECT_EQ(records_.group(1)[0], *GetParam().record);
  }
  EXPECT_TRUE(isEmpty(table_.slot(0))) << "a matching entry is always taken";
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ReadAddressTest,
    ::testing::Values(
        ReadCase{{"Plain"}, "192.0.2.7", AddressRecord{192, 0, 2, 7}},
        ReadCase{{"LeadingZerosVanish"},
                 "010.001.000.009",
                 AddressRecord{10, 1, 0, 9}},
        ReadCase{{"EmptyFieldIsZero"}, "1..2.3", AddressRecord{1, 0, 2, 3}},
        ReadCase{{"AllFieldsEmpty"}, "...", AddressRecord{0, 0, 0, 0}},
        ReadCase{{"FieldsAbove255Kept"},
                 "111.222.333.444",
                 AddressRecord{111, 222, 333, 444}},
        ReadCase{{"LargestField"},
                 "2147483647.0.0.2147483647",
                 AddressRecord{2147483647, 0, 0, 2147483647}},
        ReadCase{{"SevenDigitFields"},
                 "9999999.0000010.1234567.7654321",
                 AddressRecord{9999999, 10, 1234567, 7654321}},
        ReadCase{{"EightDigitFields"},
                 "12345678.00000001.99999999.0",
                 AddressRecord{12345678, 1, 99999999, 0}},
        ReadCase{{"ManyLeadingZeros"},
                 "00000000000000000001.2.3.4",
                 AddressRecord{1, 2, 3, 4}},
        ReadCase{{"FieldTooLarge"}, "2147483648.0.0.0", std::nullopt},
        ReadCase{
            {"LastFieldTooLarge"}, "1.2.3.99999999999999999999", std::nullopt},
        ReadCase{{"TwoDots"}, "5.6.7", std::nullopt},
        ReadCase{{"OneField"}, "123", std::nullopt},
        ReadCase{{"Empty"}, "", std::nullopt},
        ReadCase{{"FourDots"}, "1.2.3.4.5", std::nullopt},
        ReadCase{{"ColonInside"}, "1.2.3.4:x", std::nullopt},
        ReadCase{{"Letter"}, "1.2.3.a", std::nullopt}),
    RowName());

// Which group takes a token, and what it records; group -1 for none.
struct GroupCase : NamedRow {
  const char* token;
  int group;
  AddressRecord record;
};

class CollectGroupTest : public ::testing::TestWithParam<GroupCase> {
 protected:
  OwnedTable<EntryTable> table_;
  OwnedTable<RecordTable> records_;
};

TEST_P(CollectGroupTest, FirstMatchingGroupTakesEntry) {
  StringSource in(GetParam().token);
  const CollectCounts counts =
      collectGroups(table_, loadEntries(in, table_), kGroups, records_);
  int taken = -1;
  for (int g = 0; g < 3; ++g) {
    if (records_.group(g).empty()) continue;
    EXPECT_EQ(taken, -1) << "taken again by group " << g;
    taken = g;
    ASSERT_EQ(records_.group(g).size(), 1u);
    EXPECT_EQ(records_.group(g)[0], GetParam().record);
  }
  EXPECT_EQ(taken, GetParam().group);
  EXPECT_EQ(counts.otherPort, taken == -1 ? 1 : 0);
  EXPECT_EQ(isEmpty(table_.slot(0)), taken != -1);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, CollectGroupTest,
    ::testing::Values(
        GroupCase{{"Port8080"}, "192.0.2.7:8080", 0, {192, 0, 2, 7}},
        GroupCase{{"Port80"}, "192.0.2.7:80", 1, {192, 0, 2, 7}},
        GroupCase{{"Port3128"}, "192.0.2.7:3128", 2, {192, 0, 2, 7}},
        GroupCase{{"OtherPort"}, "192.0.2.7:1080", -1, {}},
        GroupCase{{"Port8000Is80"}, "192.0.2.7:8000", 1, {192, 0, 2, 7}},
        GroupCase{{"Port8081Is80"}, "192.0.2.7:8081", 1, {192, 0, 2, 7}},
        GroupCase{{"Port80800Is8080"}, "192.0.2.7:80800", 0, {192, 0, 2, 7}},
        GroupCase{{"Port808Is80"}, "192.0.2.7:808", 1, {192, 0, 2, 7}},
        GroupCase{{"ShortPort"}, "192.0.2.7:8", -1, {}},
        GroupCase{{"Port312"}, "192.0.2.7:312", -1, {}},
        GroupCase{{"Annotation"}, "192.0.2.7:80@text", 1, {192, 0, 2, 7}},
        GroupCase{
            {"ColonAfterAtIgnored"}, "192.0.2.7:80@x:3128", 1, {192, 0, 2, 7}},
        GroupCase{{"AtRightAfterColon"}, "192.0.2.7:@8080", -1, {}},
        GroupCase{{"NoPort"}, "192.0.2.7:", -1, {}},
        GroupCase{{"LeadingZeros"}, "010.001.000.009:80", 1, {10, 1, 0, 9}}),
    RowName());

// Matching entries whose address cannot be read are taken and dropped, and
// counted apart from entries on other ports.
TEST(CollectGroups, DropsUnreadableAddressOfMatchingEntry) {
  OwnedTable<EntryTable> table;
  OwnedTable<RecordTable> records;
  StringSource in(
      "111.222.333.444:8080 5.6:80 :8080 1.2.3.4.5:80 1.2.3.4:x:8080 "
      "9999999999.1.1.1:80 1.2.3.4:1080");
  const CollectCounts counts =
      collectGroups(table, loadEntries(in, table), kGroups, records);
  ASSERT_EQ(records.count(), 1);
  ASSERT_EQ(records.group(0).size(), 1u);
  EXPECT_EQ(records.group(0)[0], (AddressRecord{111, 222, 333, 444}));
  EXPECT_EQ(counts.unreadable, 5);
  EXPECT_EQ(counts.otherPort, 1);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(isEmpty(table.slot(i))) << i;
  EXPECT_STREQ(table.slot(6), "1.2.3.4:1080");
}

// Entries of every group in any mix end up in their own group's range, all
// of them: rows of one group in a row, alternating, and in reverse order.
TEST(CollectGroups, GathersEachGroupWhateverTheMix) {
  const char* const ports[] = {"3128", "8080", "80"};
  std::string text;
  std::vector<std::vector<AddressRecord>> expected(3);
  for (int i = 0; i < 300; ++i) {
    const int group = i < 100 ? 2 : (i * 7) % 3;  // a run, then a mix
    const AddressRecord record{i, group, 0, 1};
    text += std::to_string(i) + "." + std::to_string(group) +
            ".0.1:" + ports[(group + 1) % 3] + " ";
    expected[group].push_back(record);
  }
  OwnedTable<EntryTable> table;
  OwnedTable<RecordTable> records;
  StringSource in(text);
  collectGroups(table, loadEntries(in, table), kGroups, records);
  ASSERT_EQ(records.count(), 300);
  for (int g = 0; g < 3; ++g) {
    std::vector<AddressRecord> got(records.group(g).begin(),
                                   records.group(g).end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected[g]) << "group " << g;
  }
}

}  // namespace
}  // namespace proxysort

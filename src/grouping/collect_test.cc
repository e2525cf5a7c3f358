#include "grouping/collect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "intake/loader.h"
#include "testing/memory_stream.h"
#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

// The usual groups: 8080*, 80*, 3128*.
const PortGroup kGroups[] = {{8080, true}, {80, true}, {3128, true}};
const PortTable kPorts(kGroups);

struct ReadCase : NamedRow {
  const char* text;
  std::optional<AddressRecord> record;
};

class ReadAddressTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  OwnedEntryTable table_;
  OwnedRecordTable records_;
};

// The address before a matching port becomes the record, or nothing.
TEST_P(ReadAddressTest, ReadsFourDecimalFields) {
  StringSource in(std::string(GetParam().text) + ":80");
  const CollectCounts counts =
      collectEntries(table_, loadEntries(in, table_), kPorts, records_);
  ASSERT_EQ(records_.count(), GetParam().record.has_value() ? 1 : 0);
  EXPECT_EQ(counts.unreadable, GetParam().record.has_value() ? 0 : 1);
  EXPECT_EQ(counts.otherPort, 0);
  if (GetParam().record) {
    EXPECT_EQ(records_.records()[0], *GetParam().record);
  }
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

// Which of the usual groups takes a token, and what it records; group -1
// for none.
struct GroupCase : NamedRow {
  const char* token;
  int group;
  AddressRecord record;
};

class CollectEntriesTest : public ::testing::TestWithParam<GroupCase> {
 protected:
  OwnedEntryTable table_;
  OwnedRecordTable records_;
};

TEST_P(CollectEntriesTest, FirstMatchingGroupTakesEntry) {
  StringSource in(GetParam().token);
  const int lastSlot = loadEntries(in, table_);
  const CollectCounts counts =
      collectEntries(table_, lastSlot, kPorts, records_);
  const bool taken = GetParam().group != -1;
  ASSERT_EQ(records_.count(), taken ? 1 : 0);
  EXPECT_EQ(counts.otherPort, taken ? 0 : 1);
  if (taken) {
    EXPECT_EQ(records_.groups()[0],
              static_cast<std::uint32_t>(GetParam().group));
    EXPECT_EQ(records_.records()[0], GetParam().record);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, CollectEntriesTest,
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

// Entries on a group's port whose address cannot be read are counted once,
// and recorded in no group.
TEST(CollectEntries, CountsUnreadableAddressOfMatchingEntry) {
  OwnedEntryTable table;
  OwnedRecordTable records;
  StringSource in(
      "111.222.333.444:8080 5.6:80 :8080 1.2.3.4.5:80 1.2.3.4:x:8080 "
      "9999999999.1.1.1:80 1.2.3.4:1080");
  const CollectCounts counts =
      collectEntries(table, loadEntries(in, table), kPorts, records);
  ASSERT_EQ(records.count(), 1);
  EXPECT_EQ(records.records()[0], (AddressRecord{111, 222, 333, 444}));
  EXPECT_EQ(counts.unreadable, 5);
  EXPECT_EQ(counts.otherPort, 1);
}

TEST(CollectEntries, AppendsInSlotOrder) {
  OwnedEntryTable table;
  OwnedRecordTable records;
  StringSource in("3.0.0.0:80 1.0.0.0:3128 2.0.0.0:80");
  collectEntries(table, loadEntries(in, table), kPorts, records);
  ASSERT_EQ(records.count(), 3);
  EXPECT_EQ(records.records()[0].a, 3);
  EXPECT_EQ(records.records()[1].a, 1);
  EXPECT_EQ(records.records()[2].a, 2);
  EXPECT_EQ(records.groups()[1], 2u);
}

}  // namespace
}  // namespace proxysort

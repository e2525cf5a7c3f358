#include "app/proxy_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "intake/loader.h"
#include "testing/memory_stream.h"
#include "testing/named_row.h"
#include "testing/owned_table.h"
#include "testing/sorted_list.h"

namespace proxysort {
namespace {

using namespace std::string_literals;

const std::vector<PortGroup> kDefault(kDefaultGroups.begin(),
                                      kDefaultGroups.end());

struct ListCase : NamedRow {
  std::string input;
  std::string expected;
  std::vector<PortGroup> groups = kDefault;
  ListRules rules = {};
};

class ProxyListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ProxyListTest, WritesGroupsInOrder) {
  const ListCase& row = GetParam();
  EXPECT_EQ(sortedList(row.input, SIZE_MAX, row.groups, row.rules),
            row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ProxyListTest,
    ::testing::Values(
        ListCase{{"Empty"}, "", ""},
        ListCase{{"NothingMatches"}, "192.0.2.7:1080 abc:80 192.0.2.8", ""},
        ListCase{{"GroupsThenAddresses"},
                 "192.0.2.7:3128 198.51.100.1:80 192.0.2.9:8080 "
                 "192.0.2.8:8080",
                 "192.0.2.9:8080\r\n192.0.2.8:8080\r\n198.51.100.1:80\r\n"
                 "192.0.2.7:3128\r\n"},
        ListCase{{"GroupsOwnSuffix"},
                 "1.1.1.1:80800 2.2.2.2:8000 3.3.3.3:31280@x",
                 "1.1.1.1:8080\r\n2.2.2.2:80\r\n3.3.3.3:3128\r\n"},
        ListCase{
            {"LeadingZerosDropped"}, "010.001.000.009:80", "10.1.0.9:80\r\n"},
        ListCase{{"DuplicatesBothWritten"},
                 "192.0.2.7:80@a 192.0.2.7:80@b 192.0.2.7:80",
                 "192.0.2.7:80\r\n192.0.2.7:80\r\n192.0.2.7:80\r\n"},
        ListCase{{"UnreadableAddressesDropped"},
                 "5.6:80 111.222.333.444:8080 1..2.3:80 :8080",
                 "111.222.333.444:8080\r\n1.0.2.3:80\r\n"},
        ListCase{{"ScreenedBeforeGrouping"}, "192.0.2.7@x:80 a.b.c.d:80", ""},
        // The same proxy written once in its group, however it was written.
        ListCase{{"UniqueOncePerGroup"},
                 "1.1.1.1:80 1.1.1.1:80@x 01.1.1.1:8000 1.1.1.1:8080 "
                 "2.2.2.2:80 1.1.1.1:80",
                 "1.1.1.1:8080\r\n2.2.2.2:80\r\n1.1.1.1:80\r\n",
                 kDefault,
                 {.unique = true}},
        ListCase{{"ExactGroupsWrittenWithTheirPort"},
                 "1.1.1.1:8080 2.2.2.2:080 3.3.3.3:3128 4.4.4.4:31280",
                 "3.3.3.3:3128\r\n2.2.2.2:80\r\n",
                 {{3128, false}, {80, false}}},
        ListCase{{"ListOrderDecides"},
                 "1.1.1.1:8080 2.2.2.2:80 3.3.3.3:8000",
                 "3.3.3.3:8000\r\n2.2.2.2:80\r\n1.1.1.1:80\r\n",
                 {{8000, false}, {80, true}, {8080, true}}},
        ListCase{{"EmptyGroupsBetween"},
                 "1.1.1.1:3 2.2.2.2:1",
                 "1.1.1.1:3\r\n2.2.2.2:1\r\n",
                 {{3, false}, {9, false}, {7, true}, {1, false}, {5, true}}}),
    RowName());

TEST(ProxyList, OwnOutputComesBackUnchanged) {
  const std::string first = sortedList(
      "203.0.113.9:80800 9.9.9.9:3128 192.0.2.1:8081@x 198.51.100.1:80 "
      "0.0.0.0:8080 192.0.2.1:80 010.0.0.1:3128");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(sortedList(first), first);
}

TEST(ProxyList, StopsWhenOutputFails) {
  OwnedEntryTable table;
  OwnedRecordTable records;
  StringSource in("1.1.1.1:8080 2.2.2.2:80 3.3.3.3:3128");
  const int lastSlot = loadEntries(in, table);
  StringSink out(1);
  ListCounts counts;
  EXPECT_FALSE(writeProxyList(table, lastSlot, PortTable(kDefaultGroups), {},
                              records, out, &counts));
  EXPECT_EQ(out.str(), "1.1.1.1:8080\r\n");
}

// Without room for the ordering's scratch nothing is written: the scratch
// is asked for, by the largest group, before the first line.
TEST(ProxyList, WritesNothingWithoutRoomToOrder) {
  OwnedEntryTable table;
  HeapStorage storage;
  HeapStorage scratch(2 * sizeof(std::uint32_t) * 2);  // two records' worth
  RecordTable records(storage, scratch);
  StringSource in("1.1.1.1:80 2.2.2.2:80 3.3.3.3:80 4.4.4.4:3128");
  const int lastSlot = loadEntries(in, table);
  ASSERT_TRUE(records.reserve(lastSlot));
  StringSink out;
  ListCounts counts;
  EXPECT_FALSE(writeProxyList(table, lastSlot, PortTable(kDefaultGroups), {},
                              records, out, &counts));
  EXPECT_EQ(out.str(), "");

  // Room for the largest group, three, is enough.
  HeapStorage roomy(2 * sizeof(std::uint32_t) * 3);
  RecordTable enough(storage, roomy);
  ASSERT_TRUE(enough.reserve(lastSlot));
  EXPECT_TRUE(writeProxyList(table, lastSlot, PortTable(kDefaultGroups), {},
                             enough, out, &counts));
}

// Every loaded entry is counted once, by the stage that decided its fate.
TEST(ProxyList, CountsEachEntryOnce) {
  OwnedEntryTable table;
  OwnedRecordTable records;
  StringSource in(
      "1.1.1.1:8080 2.2.2.2:80800 3.3.3.3:80 4.4.4.4:8000 5.5.5.5:3128 "
      "abc:80 1.2.3.4 -1.2.3.4:80 \0x:80 "
      "6.6.6.6:1080 7.7.7.7:443@x 8.8.8.8: "
      "1.2.3:80 1.2.3.4.5:8080 9999999999.0.0.0:3128"s);
  const int lastSlot = loadEntries(in, table);
  StringSink out;
  ListCounts counts;
  ASSERT_TRUE(writeProxyList(table, lastSlot, PortTable(kDefaultGroups), {},
                             records, out, &counts));
  EXPECT_EQ(counts.written, (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(counts.notAddress, 4);
  EXPECT_EQ(counts.otherPort, 3);
  EXPECT_EQ(counts.unreadable, 3);
  EXPECT_EQ(counts.notAddress + counts.otherPort + counts.unreadable + 5,
            lastSlot);
}

// With each line once, a repeat is counted as such, and only once.
TEST(ProxyList, CountsRepeatsOnce) {
  OwnedEntryTable table;
  OwnedRecordTable records;
  StringSource in(
      "1.1.1.1:80 1.1.1.1:80 1.1.1.1:8000 1.1.1.1:8080 x:80 "
      "2.2.2.2:3128 2.2.2.2:3128 2.2.2.2:1080");
  const int lastSlot = loadEntries(in, table);
  StringSink out;
  ListCounts counts;
  ASSERT_TRUE(writeProxyList(table, lastSlot, PortTable(kDefaultGroups),
                             {.unique = true}, records, out, &counts));
  EXPECT_EQ(counts.written, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(counts.repeated, 3);
  EXPECT_EQ(counts.notAddress, 1);
  EXPECT_EQ(counts.otherPort, 1);
}

}  // namespace
}  // namespace proxysort

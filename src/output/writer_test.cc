#include "output/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/memory_stream.h"
#include "testing/named_row.h"

namespace proxysort {
namespace {

const LineShape kPlain = lineShapeOf(ListFormat::kPlain, "http");

struct WriteCase : NamedRow {
  std::vector<AddressRecord> records;
  std::uint16_t port;
  std::string expected;
};

class WriteGroupTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteGroupTest, WritesOneCrLfLinePerRecord) {
  StringSink out;
  EXPECT_TRUE(writeGroup(out, GetParam().records, GetParam().port, kPlain));
  EXPECT_EQ(out.str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, WriteGroupTest,
    ::testing::Values(
        WriteCase{{"Empty"}, {}, 80, ""},
        WriteCase{{"Plain"}, {{192, 0, 2, 7}}, 8080, "192.0.2.7:8080\r\n"},
        WriteCase{{"NoLeadingZeros"}, {{10, 1, 0, 9}}, 80, "10.1.0.9:80\r\n"},
        WriteCase{{"TableOrderKept"},
                  {{2, 0, 0, 0}, {9, 0, 0, 0}},
                  3128,
                  "2.0.0.0:3128\r\n9.0.0.0:3128\r\n"},
        WriteCase{{"LargestFields"},
                  {{2147483647, 256, 0, 255}},
                  3128,
                  "2147483647.256.0.255:3128\r\n"},
        WriteCase{{"HighestPort"}, {{1, 2, 3, 4}}, 65535, "1.2.3.4:65535\r\n"},
        WriteCase{{"OneDigitPort"}, {{1, 2, 3, 4}}, 1, "1.2.3.4:1\r\n"}),
    RowName());

TEST(WriteGroup, HandsEachLineOverWhole) {
  const std::vector<AddressRecord> records = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  StringSink out;
  EXPECT_TRUE(writeGroup(out, records, 80, kPlain));
  EXPECT_EQ(out.pieces(),
            (std::vector<std::string>{"1.2.3.4:80\r\n", "5.6.7.8:80\r\n"}));
}

TEST(WriteGroup, StopsAtFirstRefusedLine) {
  std::vector<AddressRecord> records;
  for (int i = 0; i < 5; ++i) records.push_back({i, 0, 0, 0});
  StringSink out(2);
  EXPECT_FALSE(writeGroup(out, records, 80, kPlain));
  EXPECT_EQ(out.pieces().size(), 2u);
}

// Whole lists: each format's line end, lines with their own ports, and the
// fields beyond the address and port.
struct ListCase : NamedRow {
  ListLayout layout;
  std::string expected;
  bool ownPorts = false;  // each record on its own port
  bool checked = false;   // with times and kinds
};

const std::vector<AddressRecord> kListRecords = {{10, 0, 0, 2}, {10, 0, 0, 1}};
const std::vector<std::uint16_t> kOwnPorts = {3, 65535};
const std::vector<std::uint32_t> kMs = {12, 7};
const std::vector<CheckKind> kKinds = {CheckKind::kSocks5, CheckKind::kHttp};

ListLayout layoutOf(ListFormat format, std::string_view lineEnd,
                    LineFields fields = {}) {
  ListLayout layout;
  layout.format = format;
  layout.lineEnd = lineEnd;
  layout.fields = fields;
  return layout;
}

const LineFields kChecked =
    LineFields().with(LineField::kKind).with(LineField::kMs);

class WriteListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(WriteListTest, WritesEachLineAsItsFormatSays) {
  const ListCase& row = GetParam();
  GroupLines group;
  group.records = kListRecords;
  group.port = 80;
  if (row.ownPorts) group.ports = kOwnPorts;
  if (row.checked) {
    group.ms = kMs;
    group.kinds = kKinds;
  }
  const std::vector<GroupLines> groups = {group};
  StringSink out;
  EXPECT_TRUE(writeList(out, groups, row.layout));
  EXPECT_EQ(out.str(), row.expected);
  EXPECT_EQ(listBytes(groups, row.layout), row.expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, WriteListTest,
    ::testing::Values(ListCase{{"PlainLf"},
                               layoutOf(ListFormat::kPlain, kLf),
                               "10.0.0.2:80\n10.0.0.1:80\n"},
                      ListCase{{"UrlLf"},
                               layoutOf(ListFormat::kUrl, kLf),
                               "http://10.0.0.2:80\nhttp://10.0.0.1:80\n"},
                      ListCase{{"ProxychainsLf"},
                               layoutOf(ListFormat::kProxychains, kLf),
                               "http 10.0.0.2 80\nhttp 10.0.0.1 80\n"},
                      ListCase{{"CsvLf"},
                               layoutOf(ListFormat::kCsv, kLf),
                               "address,port\n10.0.0.2,80\n10.0.0.1,80\n"},
                      ListCase{{"JsonLf"},
                               layoutOf(ListFormat::kJson, kLf),
                               "[\n{\"address\":\"10.0.0.2\",\"port\":80},\n"
                               "{\"address\":\"10.0.0.1\",\"port\":80}\n]\n"},
                      ListCase{{"JsonlLf"},
                               layoutOf(ListFormat::kJsonLines, kLf),
                               "{\"address\":\"10.0.0.2\",\"port\":80}\n"
                               "{\"address\":\"10.0.0.1\",\"port\":80}\n"},
                      ListCase{{"PlainOwnPorts"},
                               layoutOf(ListFormat::kPlain, kCrLf),
                               "10.0.0.2:3\r\n10.0.0.1:65535\r\n",
                               true},
                      ListCase{{"JsonOwnPortsLf"},
                               layoutOf(ListFormat::kJson, kLf),
                               "[\n{\"address\":\"10.0.0.2\",\"port\":3},\n"
                               "{\"address\":\"10.0.0.1\",\"port\":65535}\n]\n",
                               true},
                      ListCase{{"CsvCheckedLf"},
                               layoutOf(ListFormat::kCsv, kLf, kChecked),
                               "address,port,kind,ms\n10.0.0.2,80,socks5,12\n"
                               "10.0.0.1,80,http,7\n",
                               false,
                               true},
                      ListCase{
                          {"JsonCheckedOwnPorts"},
                          layoutOf(ListFormat::kJson, kCrLf, kChecked),
                          "[\r\n{\"address\":\"10.0.0.2\",\"port\":3,\"kind\":"
                          "\"socks5\",\"ms\":12},\r\n{\"address\":\"10.0.0.1\","
                          "\"port\":65535,\"kind\":\"http\",\"ms\":7}\r\n]\r\n",
                          true,
                          true},
                      ListCase{{"UrlCheckedSaysKindAsScheme"},
                               layoutOf(ListFormat::kUrl, kLf, kChecked),
                               "socks5://10.0.0.2:80\nhttp://10.0.0.1:80\n",
                               false,
                               true},
                      ListCase{{"PlainCheckedSaysNoField"},
                               layoutOf(ListFormat::kPlain, kLf, kChecked),
                               "10.0.0.2:80\n10.0.0.1:80\n",
                               false,
                               true}),
    RowName());

TEST(WriteList, EmptyJsonIsItsBracketsAlone) {
  StringSink out;
  EXPECT_TRUE(writeList(out, {}, layoutOf(ListFormat::kJson, kLf)));
  EXPECT_EQ(out.str(), "[]\n");
}

// Texts of the fields to come: quoted in csv, escaped in json, each named
// once, in the fields' order.
struct FieldCase : NamedRow {
  ListFormat format;
  std::string expected;
};

class LineFieldsTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(LineFieldsTest, SaysEachFieldInItsPlace) {
  LineFields fields;
  for (const LineField field : {LineField::kPassword, LineField::kCountry,
                                LineField::kUser, LineField::kAnonymity}) {
    fields = fields.with(field);
  }
  LineRecord line;
  line.address = {1, 2, 3, 4};
  line.port = 8080;
  line.anonymity = "elite";
  line.country = "US";
  line.user = "a,b";
  line.password = "p\"w\\";
  ListLayout layout = layoutOf(GetParam().format, kLf, fields);
  std::string text = headerOf(layout.format, fields, false, kLf);
  appendLine(layout, line, true, &text);
  EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LineFieldsTest,
    ::testing::Values(
        FieldCase{{"Csv"},
                  ListFormat::kCsv,
                  "address,port,anonymity,country,user,password\n"
                  "1.2.3.4,8080,elite,US,\"a,b\",\"p\"\"w\\\"\n"},
        FieldCase{{"Jsonl"},
                  ListFormat::kJsonLines,
                  "{\"address\":\"1.2.3.4\",\"port\":8080,\"anonymity\":"
                  "\"elite\",\"country\":\"US\",\"user\":\"a,b\","
                  "\"password\":\"p\\\"w\\\\\"}\n"}),
    RowName());

}  // namespace
}  // namespace proxysort

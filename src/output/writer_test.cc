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

}  // namespace
}  // namespace proxysort

#include "output/writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

struct WriteCase : NamedRow {
  std::vector<AddressRecord> records;
  PortGroup group;
  std::string expected;
};

class WriteGroupTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteGroupTest, WritesOneCrLfLinePerRecord) {
  OwnedTable<RecordTable> records;
  for (const AddressRecord& r : GetParam().records) records.add(r);
  std::stringbuf out;
  EXPECT_TRUE(writeGroup(out, records, GetParam().group));
  EXPECT_EQ(out.str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, WriteGroupTest,
    ::testing::Values(WriteCase{{"Empty"}, {}, {"80", ":80"}, ""},
                      WriteCase{{"Plain"},
                                {{192, 0, 2, 7}},
                                {"8080", ":8080"},
                                "192.0.2.7:8080\r\n"},
                      WriteCase{{"NoLeadingZeros"},
                                {{10, 1, 0, 9}},
                                {"80", ":80"},
                                "10.1.0.9:80\r\n"},
                      WriteCase{{"TableOrderKept"},
                                {{2, 0, 0, 0}, {9, 0, 0, 0}},
                                {"3128", ":3128"},
                                "2.0.0.0:3128\r\n9.0.0.0:3128\r\n"},
                      WriteCase{{"LargestFields"},
                                {{2147483647, 256, 0, 255}},
                                {"3128", ":3128"},
                                "2147483647.256.0.255:3128\r\n"},
                      WriteCase{{"LongSuffixCut"},
                                {{1, 2, 3, 4}},
                                {"1", ":12345678910"},
                                "1.2.3.4:1234567\r\n"}),
    RowName());

// Keeps each piece it is handed, and refuses all after `limit` of them.
class RecordingBuf : public std::streambuf {
 public:
  explicit RecordingBuf(int limit) : limit_(limit) {}
  std::vector<std::string> writes;
  int syncs = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (static_cast<int>(writes.size()) == limit_) return 0;
    writes.emplace_back(s, n);
    return n;
  }
  int sync() override {
    ++syncs;
    return 0;
  }

 private:
  int limit_;
};

TEST(WriteGroup, HandsEachLineOverWholeAndFlushesIt) {
  OwnedTable<RecordTable> records;
  records.add({1, 2, 3, 4});
  records.add({5, 6, 7, 8});
  RecordingBuf buf(100);
  EXPECT_TRUE(writeGroup(buf, records, {"80", ":80"}));
  EXPECT_EQ(buf.writes,
            (std::vector<std::string>{"1.2.3.4:80\r\n", "5.6.7.8:80\r\n"}));
  EXPECT_EQ(buf.syncs, 2);
}

TEST(WriteGroup, StopsAtFirstRefusedLine) {
  OwnedTable<RecordTable> records;
  for (int i = 0; i < 5; ++i) records.add({i, 0, 0, 0});
  RecordingBuf buf(2);
  EXPECT_FALSE(writeGroup(buf, records, {"80", ":80"}));
  EXPECT_EQ(buf.writes.size(), 2u);
  EXPECT_EQ(buf.syncs, 2);
}

}  // namespace
}  // namespace proxysort

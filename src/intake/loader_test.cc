#include "intake/loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_stream.h"
#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

using namespace std::string_literals;

// Loads `input` and returns every slot's text up to lastSlot, checking on
// the way that the slot at lastSlot is the empty one after the tokens.
std::vector<std::string> load(const std::string& input, EntryTable& table) {
  StringSource in(input);
  const int lastSlot = loadEntries(in, table);
  EXPECT_TRUE(isEmpty(table.slot(lastSlot)));
  std::vector<std::string> tokens;
  for (int i = 0; i < lastSlot; ++i) tokens.emplace_back(table.slot(i));
  return tokens;
}

class LoaderTest : public ::testing::Test {
 protected:
  OwnedEntryTable table_;
};

struct TokenCase : NamedRow {
  std::string input;
  std::vector<std::string> tokens;
};

class TokenTest : public LoaderTest,
                  public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenTest, SplitsAsExpected) {
  EXPECT_EQ(load(GetParam().input, table_), GetParam().tokens);
}

const std::string k999(999, 'x');

INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenTest,
    ::testing::Values(
        TokenCase{{"Empty"}, "", {}},
        TokenCase{{"OnlyWhiteSpace"}, " \t\n\v\f\r \r\n", {}},
        TokenCase{{"NoLineEndAfterLast"}, "a:1 b:2", {"a:1", "b:2"}},
        TokenCase{{"OnePerLine"}, "a:1\nb:2\n", {"a:1", "b:2"}},
        TokenCase{{"CrLfAndBlankLines"},
                  "\r\n\r\na:1\r\n\r\nb:2\r\n",
                  {"a:1", "b:2"}},
        TokenCase{{"AllSixWhiteSpaceBytes"},
                  "a\tb\vc\fd\re f\ng",
                  {"a", "b", "c", "d", "e", "f", "g"}},
        TokenCase{{"EndMarkStopsInput"}, "a b\x1a c d", {"a", "b"}},
        TokenCase{{"EndMarkCutsToken"},
                  "ab\x1a"
                  "cd",
                  {"ab"}},
        TokenCase{{"EndMarkFirst"},
                  "\x1a"
                  "a b",
                  {}},
        TokenCase{{"ZeroByteEndsText"}, "ab\0cd ef"s, {"ab", "ef"}},
        TokenCase{{"LeadingZeroByteLeavesEmptySlot"}, "\0x y"s, {"", "y"}},
        TokenCase{{"HighBytesAreTokenBytes"},
                  "\x80\xff:1 \xa0",
                  {"\x80\xff:1", "\xa0"}},
        TokenCase{{"TokenOf999Kept"}, k999 + " b", {k999, "b"}},
        TokenCase{{"TokenOf1000Cut"}, k999 + "y b", {k999, "b"}},
        TokenCase{{"TokenAcrossReadBuffer"},
                  std::string(65530, ' ') + "192.0.2.7:8080 z",
                  {"192.0.2.7:8080", "z"}},
        TokenCase{{"MegabyteTokenThenEntries"},
                  std::string(3'000'000, '7') + " 1.2.3.4:80",
                  {std::string(999, '7'), "1.2.3.4:80"}}),
    RowName());

TEST_F(LoaderTest, ReloadForgetsEarlierInput) {
  load("a b c", table_);
  EXPECT_EQ(load("d", table_), std::vector<std::string>{"d"});
  EXPECT_EQ(table_.slotCount(), 2) << "d and the empty end slot";
}

// Past what the tables once held, every token is stored, in its order, and
// the empty end slot follows the last.
TEST_F(LoaderTest, EveryTokenIsStoredPastTheOldCapacity) {
  std::string input;
  for (int i = 0; i < 250'001; ++i) input += std::to_string(i) + "\n";
  StringSource in(input);
  const int lastSlot = loadEntries(in, table_);
  ASSERT_EQ(lastSlot, 250'001);
  for (int i : {0, 99'998, 99'999, 100'000, 250'000}) {
    EXPECT_STREQ(table_.slot(i), std::to_string(i).c_str());
  }
  EXPECT_TRUE(isEmpty(table_.slot(lastSlot)));
}

TEST_F(LoaderTest, LongestTokensGrowTheTable) {
  std::string input;
  const std::string token(kMaxTokenBytes + 5, 'q');
  for (int i = 0; i < 99'999; ++i) input += token + ' ';
  StringSource in(input);
  const int lastSlot = loadEntries(in, table_);
  EXPECT_EQ(lastSlot, 99'999);
  EXPECT_EQ(std::string(table_.slot(99'998)), token.substr(0, 999));
}

// Where a table has no room for another token, loading stops there and
// says why; nothing is written outside the table.
TEST(LoaderRoomTest, TextLimitStopsLoading) {
  OwnedEntryTable table(5 * kEntryWidth);
  std::string input;
  for (char c = 'a'; c <= 'g'; ++c) input += std::string(900, c) + ' ';
  StringSource in(input);
  EXPECT_EQ(loadEntries(in, table), -1);
  EXPECT_EQ(table.failure(), EntryTable::Failure::kLimit);
  // The sixth passes 5,000 bytes, and loading stops there.
  EXPECT_EQ(table.slotCount(), 6);
  EXPECT_EQ(std::string(table.slot(4)), std::string(900, 'e'));
}

// The limit is exact: entries whose text and zero bytes make it up are read
// whole; one byte more is too many.
TEST(LoaderRoomTest, TextLimitIsExact) {
  for (const int extra : {0, 1}) {
    OwnedEntryTable table(5 * kEntryWidth);
    std::string input;
    for (char c = 'a'; c <= 'e'; ++c) {
      // 997 + extra bytes, then 999 each: 5,000 - 2 + extra with zeros.
      input += std::string(kMaxTokenBytes - (c == 'a' ? 2 - extra : 0), c);
      input += ' ';
    }
    input += "x";  // one byte and its zero
    StringSource in(input);
    EXPECT_EQ(loadEntries(in, table), extra == 0 ? 6 : -1) << extra;
  }
}

TEST(LoaderRoomTest, RefusedMemoryStopsLoading) {
  HeapStorage text(100'000);
  HeapStorage starts;
  EntryTable table(text, starts);
  std::string input;
  for (int i = 0; i < 20'000; ++i) input += "192.0.2.1:80 ";
  StringSource in(input);
  EXPECT_EQ(loadEntries(in, table), -1);
  EXPECT_EQ(table.failure(), EntryTable::Failure::kMemory);
  EXPECT_GT(table.slotCount(), 1000);
  EXPECT_STREQ(table.slot(table.slotCount() - 1), "192.0.2.1:80");
}

TEST_F(LoaderTest, ShortReadsAreNotTheEnd) {
  // One byte a read, as a pipe or a slow disk may hand them out.
  StringSource in("192.0.2.7:8080 198.51.100.1:80\n", 1);
  const int lastSlot = loadEntries(in, table_);
  ASSERT_EQ(lastSlot, 2);
  EXPECT_STREQ(table_.slot(0), "192.0.2.7:8080");
  EXPECT_STREQ(table_.slot(1), "198.51.100.1:80");
}

}  // namespace
}  // namespace proxysort

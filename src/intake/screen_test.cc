#include "intake/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "intake/loader.h"
#include "testing/memory_stream.h"
#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

struct ScreenCase : NamedRow {
  const char* token;
  bool kept;
};

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  OwnedTable<EntryTable> table_;
};

TEST_P(ScreenTest, KeepsOnlyDigitsAndDotsBeforeFirstColon) {
  StringSource in(std::string("pad:1 ") + GetParam().token);
  const int lastSlot = loadEntries(in, table_);
  screenEntries(table_, lastSlot);
  EXPECT_EQ(!isEmpty(table_.slot(1)), GetParam().kept);
  if (GetParam().kept) {
    EXPECT_STREQ(table_.slot(1), GetParam().token);
  }
  EXPECT_TRUE(isEmpty(table_.slot(0)));  // "pad" is no address
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ScreenTest,
    ::testing::Values(ScreenCase{{"Plain"}, "192.0.2.7:8080", true},
                      ScreenCase{{"Annotated"}, "192.0.2.7:80@anything", true},
                      ScreenCase{
                          {"SecondColonIgnored"}, "192.0.2.7:x:8080", true},
                      ScreenCase{{"NothingBeforeColon"}, ":8080", true},
                      ScreenCase{{"RunOfDots"}, "1..2:80", true},
                      ScreenCase{{"NoColon"}, "192.0.2.7", false},
                      ScreenCase{{"Letters"}, "abc:80", false},
                      ScreenCase{{"Minus"}, "-1.2.3.4:80", false},
                      ScreenCase{{"AtBeforeColon"}, "192.0.2.7@x:80", false},
                      ScreenCase{{"NonAscii"}, "1.2\xc3\xa9:80", false}),
    RowName());

}  // namespace
}  // namespace proxysort

#include "filter/countries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

struct CountryCase : NamedRow {
  const char* list;
  std::vector<std::string> codes;  // expected, in order; none for a mistake
  bool ok;
};

class CountryListTest : public ::testing::TestWithParam<CountryCase> {};

TEST_P(CountryListTest, ReadsTheCodes) {
  const CountryCase& row = GetParam();
  std::vector<CountryCode> codes;
  std::string err;
  EXPECT_EQ(readCountryList(row.list, &codes, &err), row.ok) << err;
  std::vector<std::string> texts;
  for (const CountryCode c : codes) texts.push_back(countryText(c));
  EXPECT_EQ(texts, row.codes);
  EXPECT_EQ(err.empty(), row.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CountryListTest,
    ::testing::Values(
        CountryCase{{"One"}, "DE", {"DE"}, true},
        CountryCase{{"AnyCase"}, "de,Nl,uS", {"DE", "NL", "US"}, true},
        CountryCase{{"SortedOnce"}, "us,gb,US", {"GB", "US"}, true},
        CountryCase{{"Kosovo"}, "xk", {"XK"}, true},
        CountryCase{{"Unassigned"}, "XX", {}, false},
        CountryCase{{"ThreeLetters"}, "GBR", {}, false},
        CountryCase{{"OneLetter"}, "G", {}, false},
        CountryCase{{"EmptyItem"}, "DE,,NL", {}, false},
        CountryCase{{"Empty"}, "", {}, false},
        CountryCase{{"Digits"}, "1A", {}, false}),
    RowName());

}  // namespace
}  // namespace proxysort

#ifndef PROXYSORT_TESTING_NAMED_ROW_H_
#define PROXYSORT_TESTING_NAMED_ROW_H_

// Rows of parameterized tests that go by a name: the name, not the row's
// bytes, shows in test listings and in failures.

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

namespace proxysort {

// The first part of every table row; rows derive from it.
struct NamedRow {
  const char* name;
};

// How GoogleTest prints a row: by its name.
template <std::derived_from<NamedRow> Row>
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// Names each instantiated test after its row, for INSTANTIATE_TEST_SUITE_P.
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_NAMED_ROW_H_

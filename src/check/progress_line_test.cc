#include "check/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/named_row.h"

namespace proxysort {
namespace {

using std::chrono::milliseconds;

struct LineCase : NamedRow {
  int tried;
  int total;
  int answered;
  milliseconds elapsed;
  milliseconds timeout;
  int jobs;
  int columns;  // of the terminal; 0 when it does not say
  const char* line;
};

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, FitsAndEstimatesOnlyWhenItMeansSomething) {
  const LineCase& row = GetParam();
  CheckProgress progress;
  progress.tried = row.tried;
  progress.total = row.total;
  progress.answered = row.answered;
  progress.elapsed = row.elapsed;
  CheckRules rules;
  rules.timeout = row.timeout;
  rules.jobs = row.jobs;
  EXPECT_EQ(progressLine(progress, rules, lineRoom(row.columns)), row.line);
}

constexpr milliseconds kSecond{1000};

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineTest,
    ::testing::Values(
        LineCase{{"NothingTriedYet"},
                 0,
                 4000,
                 0,
                 milliseconds{0},
                 5 * kSecond,
                 1000,
                 200,
                 "proxysort: tried 0 of 4000, 0 answered"},
        // The refused ones come first: a minute's run would say half an hour.
        LineCase{{"NoEstimateBeforeATimeout"},
                 400,
                 4000,
                 10,
                 4 * kSecond,
                 5 * kSecond,
                 1000,
                 200,
                 "proxysort: tried 400 of 4000, 10 answered"},
        LineCase{{"NoEstimateBeforeTwoSecondsWithAShortTimeout"},
                 400,
                 4000,
                 10,
                 milliseconds{1900},
                 kSecond,
                 1000,
                 200,
                 "proxysort: tried 400 of 4000, 10 answered"},
        LineCase{{"NoEstimateBeforeOneRoundHasAVerdict"},
                 150,
                 4000,
                 10,
                 6 * kSecond,
                 5 * kSecond,
                 1000,
                 200,
                 "proxysort: tried 150 of 4000, 10 answered"},
        LineCase{{"EstimateOnceOneInTwentyHasAVerdict"},
                 200,
                 4000,
                 80,
                 6 * kSecond,
                 5 * kSecond,
                 1000,
                 200,
                 "proxysort: tried 200 of 4000, 80 answered, about 1 min 54 s "
                 "left"},
        LineCase{{"EstimateOnceAsManyAsTriedAtOnceHaveAVerdict"},
                 10,
                 4000,
                 3,
                 6 * kSecond,
                 5 * kSecond,
                 10,
                 200,
                 "proxysort: tried 10 of 4000, 3 answered, about 39 min 54 s "
                 "left"},
        LineCase{{"EstimateUnderAMinute"},
                 3000,
                 4000,
                 80,
                 30 * kSecond,
                 5 * kSecond,
                 1000,
                 200,
                 "proxysort: tried 3000 of 4000, 80 answered, about 10 s "
                 "left"},
        LineCase{{"FortyColumnsCutTo39"},
                 200,
                 4000,
                 80,
                 6 * kSecond,
                 5 * kSecond,
                 1000,
                 40,
                 "proxysort: tried 200 of 4000, 80 answer"},
        LineCase{{"UnknownWidthCountsAs80"},
                 200,
                 4000,
                 80,
                 6 * kSecond,
                 5 * kSecond,
                 1000,
                 0,
                 "proxysort: tried 200 of 4000, 80 answered, about 1 min 54 s "
                 "left"},
        LineCase{{"UnknownWidthCutTo79"},
                 1234567,
                 99999999,
                 1234567,
                 36000 * kSecond,
                 5 * kSecond,
                 1000,
                 0,
                 "proxysort: tried 1234567 of 99999999, 1234567 answered, "
                 "about 48000 min 3 s lef"},
        LineCase{{"OneColumnShowsNothing"},
                 200,
                 4000,
                 80,
                 6 * kSecond,
                 5 * kSecond,
                 1000,
                 1,
                 ""}),
    RowName());

}  // namespace
}  // namespace proxysort

#include "check/answering.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

// Answers as its table says (refuses the rest) and keeps what it was asked.
class TableChecker : public ProxyChecker {
 public:
  explicit TableChecker(std::map<ProxyTarget, Verdict> verdicts,
                        bool fails = false)
      : verdicts_(std::move(verdicts)), fails_(fails) {}

  bool check(std::span<const ProxyTarget> targets,
             std::span<ProxyResult> results) override {
    asked.assign(targets.begin(), targets.end());
    if (fails_) return false;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const auto found = verdicts_.find(targets[i]);
      const Verdict v =
          found == verdicts_.end() ? Verdict::kRefused : found->second;
      // A time of its own for each: its place in the order asked.
      results[i] = {v, static_cast<std::uint32_t>(i)};
    }
    return true;
  }

  std::vector<ProxyTarget> asked;

 private:
  std::map<ProxyTarget, Verdict> verdicts_;
  bool fails_;
};

constexpr std::uint32_t address(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) << 24 |
         static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

// Two groups as the ordering leaves them: the 80 group with a repeat, a
// silent proxy and one that cannot be contacted; the 3128 group holding an
// address of the 80 group's too.
struct Fixture {
  std::vector<AddressRecord> web = {{127, 0, 0, 9},
                                    {127, 0, 0, 9},
                                    {127, 0, 0, 8},
                                    {127, 0, 4, 300},
                                    {127, 0, 0, 7}};
  std::vector<AddressRecord> squid = {{127, 0, 0, 9}, {127, 0, 0, 6}};
  std::vector<std::span<AddressRecord>> groups = {web, squid};
  std::vector<std::uint16_t> ports = {80, 3128};
};

TEST(KeepAnsweringTest, KeepsTheLinesOfAnsweringProxiesInOrder) {
  Fixture f;
  TableChecker checker({{{address(127, 0, 0, 9), 80}, Verdict::kAnswered},
                        {{address(127, 0, 0, 8), 80}, Verdict::kTimedOut},
                        {{address(127, 0, 0, 7), 80}, Verdict::kAnswered},
                        {{address(127, 0, 0, 9), 3128}, Verdict::kWrong},
                        {{address(127, 0, 0, 6), 3128}, Verdict::kAnswered}});
  KeptGroups kept;
  CheckCounts counts;
  ASSERT_TRUE(keepAnswering(f.groups, f.ports, checker, true, &kept, &counts));
  // Each proxy once, on its group's port; 127.0.4.300 nowhere.
  EXPECT_EQ(checker.asked,
            (std::vector<ProxyTarget>{{address(127, 0, 0, 6), 3128},
                                      {address(127, 0, 0, 7), 80},
                                      {address(127, 0, 0, 8), 80},
                                      {address(127, 0, 0, 9), 80},
                                      {address(127, 0, 0, 9), 3128}}));
  // Each line with its proxy's time, as many as each group keeps.
  EXPECT_EQ(kept.ms, (std::vector<std::vector<std::uint32_t>>{{3, 3, 1}, {0}}));
  EXPECT_EQ(f.web[0], (AddressRecord{127, 0, 0, 9}));
  EXPECT_EQ(f.web[1], (AddressRecord{127, 0, 0, 9}));
  EXPECT_EQ(f.web[2], (AddressRecord{127, 0, 0, 7}));
  EXPECT_EQ(f.squid[0], (AddressRecord{127, 0, 0, 6}));
  EXPECT_EQ(counts.tried, 5);
  EXPECT_EQ(counts.answered, 3);
  EXPECT_EQ(counts.refused, 0);
  EXPECT_EQ(counts.timedOut, 1);
  EXPECT_EQ(counts.wrong, 1);
  EXPECT_EQ(counts.fieldAbove255, 1);
  EXPECT_EQ(counts.silentLines, 2);
}

TEST(KeepAnsweringTest, FailingCheckerLeavesTheGroups) {
  Fixture f;
  const std::vector<AddressRecord> web = f.web;
  TableChecker checker({}, true);
  KeptGroups kept;
  CheckCounts counts;
  EXPECT_FALSE(keepAnswering(f.groups, f.ports, checker, true, &kept, &counts));
  EXPECT_EQ(f.web, web);
}

TEST(KeepAnsweringTest, NothingToTry) {
  std::vector<AddressRecord> none;
  std::vector<AddressRecord> far = {{1, 2, 3, 256}};
  const std::vector<std::span<AddressRecord>> groups = {none, far};
  const std::vector<std::uint16_t> ports = {8080, 80};
  TableChecker checker({});
  KeptGroups kept;
  CheckCounts counts;
  ASSERT_TRUE(keepAnswering(groups, ports, checker, true, &kept, &counts));
  EXPECT_TRUE(checker.asked.empty());
  EXPECT_EQ(kept.ms, (std::vector<std::vector<std::uint32_t>>{{}, {}}));
  EXPECT_EQ(counts.fieldAbove255, 1);
  EXPECT_EQ(counts.silentLines, 0);
}

// Only public addresses are tried unless private ones are asked for; those
// where no proxy can be ("this network", multicast) never are. Each is
// counted by why it is left out.
TEST(KeepAnsweringTest, PublicAddressesUnlessAsked) {
  const std::vector<AddressRecord> list = {
      {224, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 0, 1}, {1, 2, 3, 4}, {0, 0, 0, 5}};
  const ProxyTarget kPublic = {address(1, 2, 3, 4), 80};
  const ProxyTarget kPrivate = {address(10, 0, 0, 1), 80};
  for (const bool tryPrivate : {false, true}) {
    SCOPED_TRACE(tryPrivate ? "with --private" : "by default");
    std::vector<AddressRecord> web = list;
    const std::vector<std::span<AddressRecord>> groups = {web};
    const std::vector<std::uint16_t> ports = {80};
    TableChecker checker(
        {{kPublic, Verdict::kAnswered}, {kPrivate, Verdict::kAnswered}});
    KeptGroups kept;
    CheckCounts counts;
    ASSERT_TRUE(
        keepAnswering(groups, ports, checker, tryPrivate, &kept, &counts));
    const std::vector<ProxyTarget> asked =
        tryPrivate ? std::vector<ProxyTarget>{kPublic, kPrivate}
                   : std::vector<ProxyTarget>{kPublic};
    EXPECT_EQ(checker.asked, asked);
    ASSERT_EQ(kept.ms[0].size(), tryPrivate ? 3u : 1u);
    EXPECT_EQ(web[0], (tryPrivate ? AddressRecord{10, 0, 0, 1}
                                  : AddressRecord{1, 2, 3, 4}));
    EXPECT_EQ(counts.notPublic, tryPrivate ? 0 : 2);
    EXPECT_EQ(counts.nowhere, 2);
    EXPECT_EQ(counts.silentLines, 0);
  }
}

// A proxy that asks for a password, and one this machine has no route to
// (neither dead nor alive), are counted apart, their lines too, and not
// kept.
struct ApartCase : NamedRow {
  Verdict verdict;
  int CheckCounts::*proxies;
  int CheckCounts::*lines;  // where its lines are counted
};

class CountedApartTest : public ::testing::TestWithParam<ApartCase> {};

TEST_P(CountedApartTest, NotKeptAndCountedApart) {
  const ApartCase& row = GetParam();
  std::vector<AddressRecord> web = {{1, 2, 3, 5}, {1, 2, 3, 5}, {1, 2, 3, 4}};
  const std::vector<std::span<AddressRecord>> groups = {web};
  const std::vector<std::uint16_t> ports = {80};
  TableChecker checker({{{address(1, 2, 3, 5), 80}, row.verdict},
                        {{address(1, 2, 3, 4), 80}, Verdict::kAnswered}});
  KeptGroups kept;
  CheckCounts counts;
  ASSERT_TRUE(keepAnswering(groups, ports, checker, false, &kept, &counts));
  ASSERT_EQ(kept.ms[0].size(), 1u);
  EXPECT_EQ(web[0], (AddressRecord{1, 2, 3, 4}));
  EXPECT_EQ(counts.*row.proxies, 1);
  EXPECT_EQ(counts.*row.lines, 2);
  EXPECT_EQ(counts.wrong + counts.refused, 0);
  EXPECT_EQ(counts.silentLines + counts.unreachableLines, 2);
}

INSTANTIATE_TEST_SUITE_P(Apart, CountedApartTest,
                         ::testing::Values(ApartCase{{"Password"},
                                                     Verdict::kPassword,
                                                     &CheckCounts::password,
                                                     &CheckCounts::silentLines},
                                           ApartCase{
                                               {"Unreachable"},
                                               Verdict::kUnreachable,
                                               &CheckCounts::unreachable,
                                               &CheckCounts::unreachableLines}),
                         RowName());

}  // namespace
}  // namespace proxysort

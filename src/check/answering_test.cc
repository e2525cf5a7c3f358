#include "check/answering.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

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
  ASSERT_TRUE(keepAnswering(f.groups, f.ports, checker, &kept, &counts));
  // Each proxy once, on its group's port; 127.0.4.300 nowhere.
  EXPECT_EQ(checker.asked,
            (std::vector<ProxyTarget>{{address(127, 0, 0, 6), 3128},
                                      {address(127, 0, 0, 7), 80},
                                      {address(127, 0, 0, 8), 80},
                                      {address(127, 0, 0, 9), 80},
                                      {address(127, 0, 0, 9), 3128}}));
  ASSERT_EQ(kept.kept, (std::vector<int>{3, 1}));
  // Each line with its proxy's time.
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
  EXPECT_EQ(counts.uncontactable, 1);
  EXPECT_EQ(counts.silentLines, 2);
}

TEST(KeepAnsweringTest, FailingCheckerLeavesTheGroups) {
  Fixture f;
  const std::vector<AddressRecord> web = f.web;
  TableChecker checker({}, true);
  KeptGroups kept;
  CheckCounts counts;
  EXPECT_FALSE(keepAnswering(f.groups, f.ports, checker, &kept, &counts));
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
  ASSERT_TRUE(keepAnswering(groups, ports, checker, &kept, &counts));
  EXPECT_TRUE(checker.asked.empty());
  EXPECT_EQ(kept.kept, (std::vector<int>{0, 0}));
  EXPECT_EQ(counts.uncontactable, 1);
  EXPECT_EQ(counts.silentLines, 0);
}

}  // namespace
}  // namespace proxysort

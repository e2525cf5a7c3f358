#include "check/answering.h"

#include <algorithm>

namespace proxysort {

namespace {

bool contactable(const AddressRecord& r) {
  for (const std::int32_t field : {r.a, r.b, r.c, r.d}) {
    if (field < 0 || field > 255) return false;
  }
  return true;
}

ProxyTarget targetOf(const AddressRecord& r, std::uint16_t port) {
  const auto field = [](std::int32_t f) {
    return static_cast<std::uint32_t>(f);
  };
  return {field(r.a) << 24 | field(r.b) << 16 | field(r.c) << 8 | field(r.d),
          port};
}

// Every proxy the groups would write, each once, in increasing order.
std::vector<ProxyTarget> distinctTargets(
    std::span<const std::span<AddressRecord>> groups,
    std::span<const std::uint16_t> ports) {
  std::vector<ProxyTarget> targets;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const AddressRecord& r : groups[g]) {
      if (contactable(r)) targets.push_back(targetOf(r, ports[g]));
    }
  }
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  return targets;
}

void countVerdicts(std::span<const ProxyResult> results, CheckCounts* counts) {
  counts->tried = static_cast<int>(results.size());
  for (const ProxyResult& result : results) {
    const Verdict v = result.verdict;
    counts->answered += v == Verdict::kAnswered;
    counts->refused += v == Verdict::kRefused;
    counts->timedOut += v == Verdict::kTimedOut;
    counts->wrong += v == Verdict::kWrong;
  }
}

}  // namespace

bool keepAnswering(std::span<const std::span<AddressRecord>> groups,
                   std::span<const std::uint16_t> ports, ProxyChecker& checker,
                   KeptGroups* kept, CheckCounts* counts) {
  // 1. The proxies to try, each once, and their verdicts.
  const std::vector<ProxyTarget> targets = distinctTargets(groups, ports);
  std::vector<ProxyResult> results(targets.size(),
                                   ProxyResult{Verdict::kRefused, 0});
  if (!checker.check(targets, results)) return false;
  *counts = {};
  countVerdicts(results, counts);
  // 2. Each group keeps, in order, the lines of the proxies that answered.
  kept->kept.assign(groups.size(), 0);
  kept->ms.assign(groups.size(), {});
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto resultOf = [&](const AddressRecord& r) {
      const ProxyTarget t = targetOf(r, ports[g]);
      const auto at = std::lower_bound(targets.begin(), targets.end(), t);
      return results[static_cast<std::size_t>(at - targets.begin())];
    };
    const auto answered = [&](const AddressRecord& r) {
      return contactable(r) && resultOf(r).verdict == Verdict::kAnswered;
    };
    const std::span<AddressRecord> group = groups[g];
    counts->uncontactable += static_cast<int>(
        std::count_if(group.begin(), group.end(),
                      [](const AddressRecord& r) { return !contactable(r); }));
    const auto end =
        std::remove_if(group.begin(), group.end(),
                       [&](const AddressRecord& r) { return !answered(r); });
    kept->kept[g] = static_cast<int>(end - group.begin());
    for (auto r = group.begin(); r != end; ++r) {
      kept->ms[g].push_back(resultOf(*r).ms);
    }
    counts->silentLines += static_cast<int>(group.end() - end);
  }
  counts->silentLines -= counts->uncontactable;
  return true;
}

}  // namespace proxysort

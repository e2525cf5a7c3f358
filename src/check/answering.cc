#include "check/answering.h"

#include <algorithm>

#include "filter/address_filter.h"

namespace proxysort {

namespace {

std::uint32_t addressOf(const AddressRecord& r) {
  const auto field = [](std::int32_t f) {
    return static_cast<std::uint32_t>(f);
  };
  return field(r.a) << 24 | field(r.b) << 16 | field(r.c) << 8 | field(r.d);
}

// The ports of the records of each group: their own, or the group's; and
// the ways their entries name, if any.
class RecordPorts {
 public:
  RecordPorts(std::span<const std::uint16_t> ports,
              std::span<const std::span<std::uint16_t>> own,
              std::span<const std::span<const TryWay*>> ways)
      : ports_(ports), own_(own), ways_(ways) {}

  std::span<const TryWay*> waysOf(std::size_t g) const {
    return g < ways_.size() ? ways_[g] : std::span<const TryWay*>();
  }
  ProxyTarget targetOf(std::size_t g, std::size_t i,
                       const AddressRecord& r) const {
    const std::span<const TryWay*> ways = waysOf(g);
    return {addressOf(r), of(g, i), ways.empty() ? nullptr : ways[i]};
  }

  // The own ports of group g; empty where it has none.
  std::span<std::uint16_t> ownOf(std::size_t g) const {
    return g < own_.size() ? own_[g] : std::span<std::uint16_t>();
  }
  std::uint16_t of(std::size_t g, std::size_t i) const {
    const std::span<std::uint16_t> own = ownOf(g);
    return own.empty() ? ports_[g] : own[i];
  }

 private:
  std::span<const std::uint16_t> ports_;
  std::span<const std::span<std::uint16_t>> own_;
  std::span<const std::span<const TryWay*>> ways_;
};

// Every proxy the groups would write and may be tried, each once, in
// increasing order.
std::vector<ProxyTarget> distinctTargets(
    std::span<const std::span<AddressRecord>> groups, const RecordPorts& ports,
    bool tryPrivate) {
  std::vector<ProxyTarget> targets;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t i = 0; i < groups[g].size(); ++i) {
      const AddressRecord& r = groups[g][i];
      if (untriedBecause(r, tryPrivate) == Untried::kTried) {
        targets.push_back(ports.targetOf(g, i, r));
      }
    }
  }
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  return targets;
}

void countVerdicts(std::span<const ProxyResult> results, CheckCounts* counts) {
  for (const ProxyResult& result : results) {
    const Verdict v = result.verdict;
    counts->tried += v != Verdict::kNotTried;
    counts->answered += v == Verdict::kAnswered;
    if (v == Verdict::kAnswered) {
      ++counts->answeredAs[static_cast<std::size_t>(result.kind)];
      ++counts->byAnonymity[static_cast<std::size_t>(result.anonymity)];
    }
    counts->refused += v == Verdict::kRefused;
    counts->timedOut += v == Verdict::kTimedOut;
    counts->wrong += v == Verdict::kWrong;
    counts->otherPage += v == Verdict::kOtherPage;
    counts->password += v == Verdict::kPassword;
    counts->unreachable += v == Verdict::kUnreachable;
  }
}

void countUntried(Untried why, CheckCounts* counts) {
  counts->fieldAbove255 += why == Untried::kFieldAbove255;
  counts->notPublic += why == Untried::kPrivate;
  counts->nowhere += why == Untried::kNowhere;
}

}  // namespace

bool keepAnswering(std::span<const std::span<AddressRecord>> groups,
                   std::span<const std::uint16_t> ports, ProxyChecker& checker,
                   bool tryPrivate, KeptGroups* kept, CheckCounts* counts,
                   std::span<const std::span<std::uint16_t>> recordPorts,
                   std::span<const std::span<const TryWay*>> recordWays,
                   Anonymity atLeast) {
  // 1. The proxies to try, each once, and their verdicts.
  const RecordPorts portOf(ports, recordPorts, recordWays);
  const std::vector<ProxyTarget> targets =
      distinctTargets(groups, portOf, tryPrivate);
  std::vector<ProxyResult> results(targets.size(),
                                   ProxyResult{Verdict::kNotTried, 0});
  if (!checker.check(targets, results)) return false;
  *counts = {};
  countVerdicts(results, counts);
  // 2. Each group keeps, in order, the lines of the proxies that answered,
  // each with its time; the rest are counted by why they are left out.
  kept->ms.assign(groups.size(), {});
  kept->kinds.assign(groups.size(), {});
  kept->anonymity.assign(groups.size(), {});
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::span<AddressRecord> group = groups[g];
    std::vector<std::uint32_t>& ms = kept->ms[g];
    const std::span<std::uint16_t> own = portOf.ownOf(g);
    const std::span<const TryWay*> ways = portOf.waysOf(g);
    std::size_t end = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
      const AddressRecord r = group[i];
      // The list's address stage left these out already; asked again, so
      // that no caller has a private address tried by leaving it out.
      const Untried why = untriedBecause(r, tryPrivate);
      countUntried(why, counts);
      if (why != Untried::kTried) continue;
      const ProxyTarget t = portOf.targetOf(g, i, r);
      const auto at = std::lower_bound(targets.begin(), targets.end(), t);
      const ProxyResult& result =
          results[static_cast<std::size_t>(at - targets.begin())];
      if (result.verdict != Verdict::kAnswered) {
        ++(result.verdict == Verdict::kUnreachable ? counts->unreachableLines
           : result.verdict == Verdict::kNotTried  ? counts->notTriedLines
                                                   : counts->silentLines);
        continue;
      }
      if (result.anonymity < atLeast) {
        ++counts->lessHiddenLines;
        continue;
      }
      if (!own.empty()) own[end] = own[i];
      if (!ways.empty()) ways[end] = ways[i];
      group[end++] = r;
      ms.push_back(result.ms);
      kept->kinds[g].push_back(result.kind);
      kept->anonymity[g].push_back(result.anonymity);
    }
  }
  return true;
}

}  // namespace proxysort

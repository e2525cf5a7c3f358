#include "check/progress_line.h"

#include <algorithm>
#include <chrono>

namespace proxysort {

namespace {

// Before then a rate is mostly the proxies refused at once, however short
// the timeout.
constexpr std::chrono::seconds kShortestEstimateWait{2};

// "about 1 min 5 s left": what the rate so far says of the rest.
std::string timeLeft(const CheckProgress& progress) {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(progress.elapsed);
  const long long seconds =
      (elapsed.count() * (progress.total - progress.tried) / progress.tried +
       999) /
      1000;
  std::string text = ", about ";
  if (seconds >= 60) text += std::to_string(seconds / 60) + " min ";
  return text + std::to_string(seconds % 60) + " s left";
}

}  // namespace

std::size_t lineRoom(int columns) {
  if (columns <= 0) columns = kUnknownWidthColumns;
  return static_cast<std::size_t>(columns - 1);
}

bool estimateShown(const CheckProgress& progress, const CheckRules& rules) {
  const auto wait = std::max<std::chrono::steady_clock::duration>(
      rules.timeout, kShortestEstimateWait);
  const int share = std::max(1, std::min(rules.jobs, progress.total / 20));
  return progress.elapsed >= wait && progress.tried >= share;
}

std::string progressLine(const CheckProgress& progress, const CheckRules& rules,
                         std::size_t room) {
  std::string line = "proxysort: tried " + std::to_string(progress.tried) +
                     " of " + std::to_string(progress.total) + ", " +
                     std::to_string(progress.answered) + " answered";
  if (estimateShown(progress, rules)) line += timeLeft(progress);
  if (line.size() > room) line.resize(room);
  return line;
}

}  // namespace proxysort

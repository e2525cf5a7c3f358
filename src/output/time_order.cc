#include "output/time_order.h"

#include <algorithm>
#include <numeric>

namespace proxysort {

namespace {

// `column` in `order`, copied into `into`; an empty column stays empty.
template <typename T>
std::span<const T> permuted(std::span<const T> column,
                            const std::vector<std::size_t>& order,
                            std::vector<T>* into) {
  if (column.empty()) return column;
  into->reserve(order.size());
  for (const std::size_t i : order) into->push_back(column[i]);
  return *into;
}

}  // namespace

void TimeOrder::reorder(std::span<GroupLines> groups) {
  held_.clear();
  // Sized once: the groups point into its elements.
  held_.resize(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    GroupLines& lines = groups[g];
    if (lines.ms.empty()) continue;
    std::vector<std::size_t> order(lines.records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) {
                       return lines.ms[x] < lines.ms[y];
                     });
    Columns& held = held_[g];
    lines.records = permuted(lines.records, order, &held.records);
    lines.ports = permuted(lines.ports, order, &held.ports);
    lines.ms = permuted(lines.ms, order, &held.ms);
    lines.kinds = permuted(lines.kinds, order, &held.kinds);
    std::span<const std::string_view>* const texts[] = {
        &lines.kindNames, &lines.anonymity, &lines.country, &lines.user,
        &lines.password};
    held.texts.resize(std::size(texts));
    for (std::size_t t = 0; t < std::size(texts); ++t) {
      *texts[t] = permuted(*texts[t], order, &held.texts[t]);
    }
  }
}

}  // namespace proxysort

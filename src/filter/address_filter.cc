#include "filter/address_filter.h"

#include <algorithm>

#include "filter/address_scope.h"

namespace proxysort {

namespace {

enum class Verdict {
  kKept,
  kExcluded,
  kFieldAbove255,
  kPrivate,
  kNowhere,
  kOtherCountry,
  kFailed
};

bool listed(const std::vector<CountryCode>& codes, CountryCode code) {
  return std::binary_search(codes.begin(), codes.end(), code);
}

Verdict judge(const AddressRecord& record, const AddressRules& rules) {
  std::uint32_t address = 0;
  const bool real = addressOfRecord(record, &address);
  if (real && rules.excluded != nullptr && rules.excluded->markOf(address)) {
    return Verdict::kExcluded;
  }
  switch (rules.tried ? untriedBecause(record, rules.tryPrivate)
                      : Untried::kTried) {
    case Untried::kTried:
      break;
    case Untried::kFieldAbove255:
      return Verdict::kFieldAbove255;
    case Untried::kPrivate:
      return Verdict::kPrivate;
    case Untried::kNowhere:
      return Verdict::kNowhere;
  }
  if (rules.countries.empty() && rules.notCountries.empty()) {
    return Verdict::kKept;
  }
  CountryCode code = kNoCountry;
  if (real && !rules.placer->place(address, &code)) return Verdict::kFailed;
  if (code == kNoCountry) {
    return rules.countries.empty() ? Verdict::kKept : Verdict::kOtherCountry;
  }
  const bool kept =
      (rules.countries.empty() || listed(rules.countries, code)) &&
      !listed(rules.notCountries, code);
  return kept ? Verdict::kKept : Verdict::kOtherCountry;
}

}  // namespace

Untried untriedBecause(const AddressRecord& record, bool tryPrivate) {
  std::uint32_t address = 0;
  if (!addressOfRecord(record, &address)) return Untried::kFieldAbove255;
  switch (scopeOf(address)) {
    case AddressScope::kPublic:
      break;
    case AddressScope::kPrivate:
      if (!tryPrivate) return Untried::kPrivate;
      break;
    case AddressScope::kNowhere:
      return Untried::kNowhere;
  }
  return Untried::kTried;
}

bool addressOfRecord(const AddressRecord& record, std::uint32_t* address) {
  std::uint32_t value = 0;
  for (const std::int32_t field : {record.a, record.b, record.c, record.d}) {
    if (field < 0 || field > 255) return false;
    value = value << 8 | static_cast<std::uint32_t>(field);
  }
  *address = value;
  return true;
}

bool keepsAddress(const AddressRecord& record, const AddressRules& rules,
                  AddressCounts* counts, bool* failed) {
  if (*failed) return true;
  switch (judge(record, rules)) {
    case Verdict::kKept:
      return true;
    case Verdict::kExcluded:
      ++counts->excluded;
      return false;
    case Verdict::kFieldAbove255:
      ++counts->fieldAbove255;
      return false;
    case Verdict::kPrivate:
      ++counts->notPublic;
      return false;
    case Verdict::kNowhere:
      ++counts->nowhere;
      return false;
    case Verdict::kOtherCountry:
      ++counts->otherCountry;
      return false;
    case Verdict::kFailed:
      *failed = true;
      return true;
  }
  return true;
}

bool screenAddresses(RecordTable& records, const AddressRules& rules,
                     AddressCounts* counts) {
  bool failed = false;
  records.keepOnly([&](const AddressRecord& record) {
    return keepsAddress(record, rules, counts, &failed);
  });
  return !failed;
}

bool screenPortedAddresses(std::vector<AddressRecord>* records,
                           std::vector<std::uint16_t>* ports,
                           const AddressRules& rules, AddressCounts* counts) {
  bool failed = false;
  std::size_t end = 0;
  for (std::size_t i = 0; i < records->size(); ++i) {
    if (!keepsAddress((*records)[i], rules, counts, &failed)) continue;
    (*records)[end] = (*records)[i];
    (*ports)[end++] = (*ports)[i];
  }
  records->resize(end);
  ports->resize(end);
  return !failed;
}

}  // namespace proxysort

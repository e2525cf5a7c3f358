#ifndef PROXYSORT_FILTER_ADDRESS_FILTER_H_
#define PROXYSORT_FILTER_ADDRESS_FILTER_H_

#include <vector>

#include "base/country_placer.h"
#include "filter/range_table.h"
#include "grouping/record_table.h"

namespace proxysort {

// Which proxies are left out by their address, before any is tried.
struct AddressRules {
  const RangeTable* excluded = nullptr;   // sealed; -x: marked ranges go
  const CountryPlacer* placer = nullptr;  // needed for the country lists
  std::vector<CountryCode> countries;     // sorted; when any: only these
  std::vector<CountryCode> notCountries;  // sorted; these go
  // Where proxies are to be tried: the addresses no proxy can be at, those
  // with a field above 255 and, unless `tryPrivate`, the private ones
  // (scopeOf) go too.
  bool tried = false;
  bool tryPrivate = false;
  // Whether the rules leave out anything but what trying cannot reach.
  bool any() const {
    return excluded != nullptr || !countries.empty() || !notCountries.empty();
  }
};

// What the stage left out, each record counted once: -x first, then what
// trying cannot reach, then the countries.
struct AddressCounts {
  int excluded = 0;       // in a range of `excluded`
  int fieldAbove255 = 0;  // with `tried`: no address
  int notPublic = 0;      // with `tried`: a private address
  int nowhere = 0;        // with `tried`: no proxy can be there
  int otherCountry = 0;   // placed outside `countries`, or in `notCountries`,
                          // or, with `countries`, placed nowhere
};

// Leaves in `records` (groups kept beside) only the records that `rules`
// keep, in their order, and counts the others. A record with a field
// outside 0 to 255 is no address: no range holds it and no country places
// it. A record no country places is kept only without rules.countries.
// Returns false, `records` partly screened, when rules.placer fails.
bool screenAddresses(RecordTable& records, const AddressRules& rules,
                     AddressCounts* counts);

// Whether `record` stays by `rules`, counted in `counts` where it does not;
// sets `failed` where rules.placer fails (the record then stays), and once
// it is set keeps every record uncounted.
bool keepsAddress(const AddressRecord& record, const AddressRules& rules,
                  AddressCounts* counts, bool* failed);

// As screenAddresses, for the records of the group on every port, each with
// its own port at the same place in `ports`, which keeps in step.
bool screenPortedAddresses(std::vector<AddressRecord>* records,
                           std::vector<std::uint16_t>* ports,
                           const AddressRules& rules, AddressCounts* counts);

// Why a proxy at `record` is not tried, or kTried: a field outside 0 to 255,
// an address no proxy can be at, or unless `tryPrivate` a private one
// (scopeOf).
enum class Untried { kTried, kFieldAbove255, kPrivate, kNowhere };
Untried untriedBecause(const AddressRecord& record, bool tryPrivate);

// The address of `record`, first field in the high byte; false for a record
// with a field outside 0 to 255.
bool addressOfRecord(const AddressRecord& record, std::uint32_t* address);

}  // namespace proxysort

#endif  // PROXYSORT_FILTER_ADDRESS_FILTER_H_

#ifndef PROXYSORT_FILTER_COUNTRIES_H_
#define PROXYSORT_FILTER_COUNTRIES_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/country_placer.h"

namespace proxysort {

// Reads LIST of --country and --exclude-country: ISO 3166 two-letter codes
// in any case, separated by commas, and adds them, upper case, to `codes`
// (sorted, each once). Returns false, `codes` as it was, with what was
// wrong in `err`, for an empty item or one that is not an assigned code.
bool readCountryList(std::string_view list, std::vector<CountryCode>* codes,
                     std::string* err);

}  // namespace proxysort

#endif  // PROXYSORT_FILTER_COUNTRIES_H_

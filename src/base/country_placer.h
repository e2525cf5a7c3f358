#ifndef PROXYSORT_BASE_COUNTRY_PLACER_H_
#define PROXYSORT_BASE_COUNTRY_PLACER_H_

#include <cstdint>
#include <string>

namespace proxysort {

// An ISO 3166 two-letter country code, upper case, its first letter in the
// high byte; kNoCountry for an address no country is known for.
using CountryCode = std::uint16_t;
inline constexpr CountryCode kNoCountry = 0;

inline CountryCode countryCode(char first, char second) {
  return static_cast<CountryCode>(static_cast<unsigned char>(first) << 8 |
                                  static_cast<unsigned char>(second));
}
inline std::string countryText(CountryCode code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
}

// Tells the country of an IPv4 address, as a geolocation database places
// it. The driver opens the database; the stages and their tests see only
// this.
class CountryPlacer {
 public:
  virtual ~CountryPlacer() = default;
  // Sets `code` to the country of `address` (first field in the high byte),
  // or kNoCountry where none is known. Returns false when the database
  // fails (corrupt data); its owner knows why.
  virtual bool place(std::uint32_t address, CountryCode* code) const = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_BASE_COUNTRY_PLACER_H_

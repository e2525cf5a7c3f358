#include "filter/countries.h"

#include <algorithm>

namespace proxysort {

namespace {

// The codes ISO 3166-1 assigns (Debian's iso-codes), in order, and XK,
// Kosovo's code in the geolocation databases.
constexpr std::string_view kAssigned =
    "ADAEAFAGAIALAMAOAQARASATAUAWAXAZBABBBDBEBFBGBHBIBJBLBMBNBOBQBRBS"
    "BTBVBWBYBZCACCCDCFCGCHCICKCLCMCNCOCRCUCVCWCXCYCZDEDJDKDMDODZECEE"
    "EGEHERESETFIFJFKFMFOFRGAGBGDGEGFGGGHGIGLGMGNGPGQGRGSGTGUGWGYHKHM"
    "HNHRHTHUIDIEILIMINIOIQIRISITJEJMJOJPKEKGKHKIKMKNKPKRKWKYKZLALBLC"
    "LILKLRLSLTLULVLYMAMCMDMEMFMGMHMKMLMMMNMOMPMQMRMSMTMUMVMWMXMYMZNA"
    "NCNENFNGNINLNONPNRNUNZOMPAPEPFPGPHPKPLPMPNPRPSPTPWPYQARERORSRURW"
    "SASBSCSDSESGSHSISJSKSLSMSNSOSRSSSTSVSXSYSZTCTDTFTGTHTJTKTLTMTNTO"
    "TRTTTVTWTZUAUGUMUSUYUZVAVCVEVGVIVNVUWFWSYEYTZAZMZW"
    "XK";

bool assigned(CountryCode code) {
  for (std::size_t i = 0; i < kAssigned.size(); i += 2) {
    if (countryCode(kAssigned[i], kAssigned[i + 1]) == code) return true;
  }
  return false;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

bool readCountryList(std::string_view list, std::vector<CountryCode>* codes,
                     std::string* err) {
  std::vector<CountryCode> read = *codes;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const CountryCode code =
        item.size() == 2 ? countryCode(upper(item[0]), upper(item[1])) : 0;
    if (code == 0 || !assigned(code)) {
      *err = "invalid country '" + std::string(item) +
             "'; a country is an ISO 3166 two-letter code, such as DE or us";
      return false;
    }
    read.push_back(code);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  std::sort(read.begin(), read.end());
  read.erase(std::unique(read.begin(), read.end()), read.end());
  *codes = std::move(read);
  return true;
}

}  // namespace proxysort

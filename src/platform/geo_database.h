#ifndef PROXYSORT_PLATFORM_GEO_DATABASE_H_
#define PROXYSORT_PLATFORM_GEO_DATABASE_H_

#include <memory>
#include <string>
#include <vector>

#include "base/country_placer.h"
#include "platform/status.h"

namespace proxysort {

// Whether this build reads MaxMind databases (libmaxminddb); a build
// without it refuses --geoip and the country lists.
extern const bool kGeoDatabases;

// A MaxMind DB file (GeoIP2, GeoLite2, DB-IP), mapped into memory, not
// copied, placing addresses by its records' country.iso_code; each record's
// code is read once and remembered (one database is not for two threads).
class GeoDatabase : public CountryPlacer {
 public:
  GeoDatabase();
  ~GeoDatabase() override;
  GeoDatabase(const GeoDatabase&) = delete;
  GeoDatabase& operator=(const GeoDatabase&) = delete;

  // Opens and maps `path`. Returns a failure naming `path` when it cannot
  // be read, is no MaxMind DB (or a damaged one), has no IPv4 addresses, or
  // holds no countries (an ASN database, say); nothing is held then.
  Status open(const std::string& path);

  bool place(std::uint32_t address, CountryCode* code) const override;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// The first of the usual database names (GeoLite2-Country, GeoIP2-Country,
// GeoLite2-City, GeoIP2-City, each .mmdb) that is a file in one of
// `folders`, name by name, folder by folder; empty when none is.
std::string findGeoDatabase(const std::vector<std::string>& folders);

// Where geoipupdate writes: /usr/share/GeoIP and /var/lib/GeoIP, or on
// Windows the program's own folder.
std::vector<std::string> geoDatabaseFolders();

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_GEO_DATABASE_H_

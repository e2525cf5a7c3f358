#include "platform/geo_database.h"

#include <sys/stat.h>

#include <array>
#include <cstring>

#include "platform/file_system.h"
#include "platform/system_error.h"

#ifdef PROXYSORT_GEOIP
#include <maxminddb.h>
#endif
#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#endif

namespace proxysort {

namespace {

bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

#ifdef PROXYSORT_GEOIP

const bool kGeoDatabases = true;

namespace {

// The country of each data record met, by the record's offset. A Country
// database shares one record among all the networks of a country (about
// 250 records for 300,000 networks), and reading the code out of a record
// (MMDB_get_value decodes the maps before country.iso_code: the continent
// and its names in eight languages) costs more than the walk down the tree
// to it. Direct-mapped: where two records take one slot, the later one is
// read again.
struct KnownRecord {
  std::uint32_t offsetPlusOne = 0;  // 0: the slot is empty
  CountryCode code = kNoCountry;
};
constexpr std::size_t kKnownSlots = 1024;

}  // namespace

struct GeoDatabase::Handle {
  MMDB_s db;
  std::array<KnownRecord, kKnownSlots> known;
};

namespace {

// The country.iso_code of `entry`; false when the data is damaged.
bool readCountry(MMDB_entry_s* entry, CountryCode* code) {
  MMDB_entry_data_s data;
  const int got = MMDB_get_value(entry, &data, "country", "iso_code", nullptr);
  if (got == MMDB_LOOKUP_PATH_DOES_NOT_MATCH_DATA_ERROR) return true;
  if (got != MMDB_SUCCESS) return false;
  if (data.has_data && data.type == MMDB_DATA_TYPE_UTF8_STRING &&
      data.data_size == 2) {
    *code = countryCode(data.utf8_string[0], data.utf8_string[1]);
  }
  return true;
}

// Whether the database's records can say a country: its type names one of
// the kinds that hold country.iso_code.
bool holdsCountries(const MMDB_s& db) {
  const char* type = db.metadata.database_type;
  if (type == nullptr) return false;
  for (const char* kind : {"Country", "City", "Enterprise"}) {
    if (std::strstr(type, kind) != nullptr) return true;
  }
  return false;
}

// Reads the first byte of `path` as every input is read: a folder then
// fails in the words it fails in as a list (libmaxminddb's open would say
// "No such device"), and an empty file or a device is no database.
// Through the platform's calls, as libmaxminddb opens the file: UTF-8
// names on Windows too.
Status readsAsFile(const std::string& path) {
  const std::intptr_t file = openForReading(path, false);
  if (file == kNoFile) {
    return Status::failure(path, "cannot be read (" + lastSystemError() + ")");
  }
  char byte;
  long long got;
  while ((got = readFile(file, &byte, 1)) < 0 && interrupted()) {
  }
  const std::string reason = got < 0 ? lastSystemError() : "";
  const bool regular = isRegularFile(file);
  closeFile(file);
  if (got < 0) return Status::failure(path, "cannot be read (" + reason + ")");
  if (!regular) {
    return Status::failure(
        path, "is not a MaxMind DB file (it is not a regular file)");
  }
  if (got == 0) {
    return Status::failure(path, "is not a MaxMind DB file (it is empty)");
  }
  return Status();
}

}  // namespace

GeoDatabase::GeoDatabase() = default;

GeoDatabase::~GeoDatabase() {
  if (handle_) MMDB_close(&handle_->db);
}

Status GeoDatabase::open(const std::string& path) {
  if (Status read = readsAsFile(path); !read.ok()) return read;
  auto handle = std::make_unique<Handle>();
  const int opened = MMDB_open(path.c_str(), MMDB_MODE_MMAP, &handle->db);
  if (opened == MMDB_FILE_OPEN_ERROR || opened == MMDB_IO_ERROR) {
    return Status::failure(path, "cannot be read (" + lastSystemError() + ")");
  }
  if (opened != MMDB_SUCCESS) {
    return Status::failure(path, std::string("is not a MaxMind DB file, or a "
                                             "damaged one (") +
                                     MMDB_strerror(opened) + ")");
  }
  const std::string type = handle->db.metadata.database_type != nullptr
                               ? handle->db.metadata.database_type
                               : "";
  if (!holdsCountries(handle->db)) {
    MMDB_close(&handle->db);
    return Status::failure(
        path, "holds no countries (a " + type +
                  " database); --geoip needs a Country or City database");
  }
  handle_ = std::move(handle);
  return Status();
}

bool GeoDatabase::place(std::uint32_t address, CountryCode* code) const {
  *code = kNoCountry;
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(address);
  int error = MMDB_SUCCESS;
  MMDB_lookup_result_s found = MMDB_lookup_sockaddr(
      &handle_->db, reinterpret_cast<const sockaddr*>(&in), &error);
  if (error != MMDB_SUCCESS) return false;
  if (!found.found_entry) return true;
  const std::uint32_t key = found.entry.offset + 1;
  KnownRecord& slot = handle_->known[(key * 2654435761u) % kKnownSlots];
  if (slot.offsetPlusOne == key) {
    *code = slot.code;
    return true;
  }
  if (!readCountry(&found.entry, code)) return false;
  slot = {key, *code};
  return true;
}

#else  // !PROXYSORT_GEOIP

const bool kGeoDatabases = false;

struct GeoDatabase::Handle {};

GeoDatabase::GeoDatabase() = default;
GeoDatabase::~GeoDatabase() = default;

Status GeoDatabase::open(const std::string& path) {
  return Status::failure(path, "this proxysort is built without --geoip");
}

bool GeoDatabase::place(std::uint32_t, CountryCode* code) const {
  *code = kNoCountry;
  return true;
}

#endif  // PROXYSORT_GEOIP

std::string findGeoDatabase(const std::vector<std::string>& folders) {
  for (const char* name : {"GeoLite2-Country.mmdb", "GeoIP2-Country.mmdb",
                           "GeoLite2-City.mmdb", "GeoIP2-City.mmdb"}) {
    for (const std::string& folder : folders) {
      const std::string path = folder + "/" + name;
      if (isFile(path)) return path;
    }
  }
  return "";
}

std::vector<std::string> geoDatabaseFolders() {
#ifdef _WIN32
  wchar_t path[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string program = narrowed(std::wstring(path, size));
  const std::size_t end = program.find_last_of("\\/");
  return {end == std::string::npos ? "." : program.substr(0, end)};
#else
  return {"/usr/share/GeoIP", "/var/lib/GeoIP"};
#endif
}

}  // namespace proxysort

// The tool with -x, --geoip and the country lists, on real files and
// MaxMind's test databases (scripts/install-deps --tests unpacks them).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/geo_database.h"
#include "testing/named_row.h"
#include "testing/tool_test.h"

namespace proxysort {
namespace {

const fs::path kData = PROXYSORT_TEST_DATA;

std::string testDatabase(const std::string& name) {
  return quoted((kData / name).string());
}

// Placed by GeoIP2-Country-Test and GeoIP2-City-Test (their source JSON):
// two in GB, one in SE, one in US; 1.2.3.4 nowhere.
constexpr const char* kList =
    "2.125.160.216:8080\n81.2.69.160:80\n89.160.20.112:8080\n"
    "216.160.83.56:3128\n1.2.3.4:80\n";

// The lines of `list`, each ended as the tool ends them.
std::string crlf(std::string_view list) {
  std::string text;
  for (const char c : list) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

struct CountryCase : NamedRow {
  const char* database;
  const char* arguments;
  const char* list;     // expected
  const char* summary;  // the countries line of -v
};

class CountryToolTest : public ToolTest,
                        public ::testing::WithParamInterface<CountryCase> {};

TEST_P(CountryToolTest, KeepsTheCountries) {
  ASSERT_TRUE(fs::exists(kData / "test-data"))
      << "run scripts/install-deps --tests";
  const CountryCase& row = GetParam();
  writeFile(in(), kList);
  writeFile(base_ / "x.txt", "1.2.3.4\n2.125.160.0/24 ; SBL1\n");
  ASSERT_EQ(run(std::string("-v --geoip=") + testDatabase(row.database) + " " +
                row.arguments),
            0)
      << stderr_;
  EXPECT_EQ(readFile(out()), crlf(row.list));
  EXPECT_NE(withoutCr(stderr_).find(row.summary), std::string::npos) << stderr_;
}

constexpr const char* kCountry = "test-data/GeoIP2-Country-Test.mmdb";
constexpr const char* kCity = "test-data/GeoIP2-City-Test.mmdb";

INSTANTIATE_TEST_SUITE_P(
    Rows, CountryToolTest,
    ::testing::Values(
        CountryCase{{"CountOnly"},
                    kCountry,
                    "",
                    "89.160.20.112:8080\n2.125.160.216:8080\n81.2.69.160:80\n"
                    "1.2.3.4:80\n216.160.83.56:3128\n",
                    "countries: 2 GB, 1 SE, 1 US, 1 placed nowhere\n"},
        CountryCase{{"Country"},
                    kCountry,
                    "--country=gb",
                    "2.125.160.216:8080\n81.2.69.160:80\n",
                    "countries: 2 GB, 0 placed nowhere\n"},
        CountryCase{{"Countries"},
                    kCity,
                    "--country=se,US",
                    "89.160.20.112:8080\n216.160.83.56:3128\n",
                    "countries: 1 SE, 1 US, 0 placed nowhere\n"},
        CountryCase{{"ExcludeCountryKeepsUnplaced"},
                    kCountry,
                    "--exclude-country=GB",
                    "89.160.20.112:8080\n1.2.3.4:80\n216.160.83.56:3128\n",
                    "countries: 1 SE, 1 US, 1 placed nowhere\n"},
        CountryCase{{"Both"},
                    kCity,
                    "--country=gb,se --exclude-country=gb",
                    "89.160.20.112:8080\n",
                    "left out by country\nproxysort: countries: 1 SE, 0 "
                    "placed nowhere\n"},
        CountryCase{{"WithExclude"},
                    kCountry,
                    "--country=GB -x ../x.txt",
                    "81.2.69.160:80\n",
                    "2 excluded, 2 left out by country\n"}),
    RowName());

// The country a database places each line in, as each format says it.
struct ColumnCase : NamedRow {
  const char* arguments;
  const char* list;  // expected
  const char* entries = "1.2.3.4:80 89.160.20.112:8080 socks5://81.2.69.160:80";
};

class CountryColumnToolTest : public ToolTest,
                              public ::testing::WithParamInterface<ColumnCase> {
};

TEST_P(CountryColumnToolTest, SaysEachLinesCountry) {
  ASSERT_TRUE(fs::exists(kData / "test-data"))
      << "run scripts/install-deps --tests";
  const ColumnCase& row = GetParam();
  writeFile(in(), std::string(row.entries) + "\n");
  ASSERT_EQ(run(std::string("-l --geoip=") +
                testDatabase("test-data/GeoIP2-Country-Test.mmdb") + " " +
                row.arguments),
            0)
      << stderr_;
  EXPECT_EQ(readFile(out()), crlf(row.list));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CountryColumnToolTest,
    ::testing::Values(
        ColumnCase{{"Csv"},
                   "-f csv",
                   "address,port,kind,country\n89.160.20.112,8080,,SE\n"
                   "81.2.69.160,80,socks5,GB\n1.2.3.4,80,,\n"},
        ColumnCase{{"Json"},
                   "-f json",
                   "[\n{\"address\":\"89.160.20.112\",\"port\":8080,"
                   "\"kind\":\"\",\"country\":\"SE\"},\n"
                   "{\"address\":\"81.2.69.160\",\"port\":80,"
                   "\"kind\":\"socks5\",\"country\":\"GB\"},\n"
                   "{\"address\":\"1.2.3.4\",\"port\":80,"
                   "\"kind\":\"\",\"country\":null}\n]\n"},
        ColumnCase{{"JsonLines"},
                   "-f jsonl --country=SE",
                   "{\"address\":\"89.160.20.112\",\"port\":8080,"
                   "\"kind\":\"\",\"country\":\"SE\"}\n"},
        // Lines written group by group as their groups are ordered.
        ColumnCase{{"CsvOfPlainEntries"},
                   "-f csv",
                   "address,port,country\n89.160.20.112,8080,SE\n"
                   "1.2.3.4,80,\n",
                   "1.2.3.4:80 89.160.20.112:8080"},
        // The other formats have no place for it.
        ColumnCase{{"Url"},
                   "-f url",
                   "http://89.160.20.112:8080\nsocks5://81.2.69.160:80\n"
                   "http://1.2.3.4:80\n"},
        ColumnCase{
            {"Plain"}, "--exclude-country=se", "81.2.69.160:80\n1.2.3.4:80\n"}),
    RowName());

// Read back by -l, a list with the country column is the same proxies.
TEST_F(ToolTest, CountryColumnReadsBack) {
  writeFile(in(),
            "address,port,kind,country\r\n89.160.20.112,8080,,SE\r\n"
            "81.2.69.160,80,socks5,GB\r\n1.2.3.4,80,,\r\n");
  ASSERT_EQ(run("-l -f url"), 0) << stderr_;
  EXPECT_EQ(readFile(out()),
            crlf("http://89.160.20.112:8080\nsocks5://81.2.69.160:80\n"
                 "http://1.2.3.4:80\n"));
}

struct BadCase : NamedRow {
  const char* arguments;
  int status;
  const char* message;
};

class BadInputToolTest : public ToolTest,
                         public ::testing::WithParamInterface<BadCase> {};

// The old list stays, byte for byte, and nothing else is created.
TEST_P(BadInputToolTest, KeepsTheOldList) {
  ASSERT_TRUE(fs::exists(kData / "bad-data"))
      << "run scripts/install-deps --tests";
  const BadCase& row = GetParam();
  writeFile(in(), kList);
  writeFile(out(), "old\r\n");
  writeFile(base_ / "x.txt", "# mine\n1.2.3.4\n2.125.160.0/24 ; SBL1\n");
  writeFile(base_ / "bad.txt", "1.2.3.4\n\n1.2.3 ; short\n");
  writeFile(base_ / "empty.mmdb", "");
  std::string arguments = row.arguments;
  if (const std::size_t at = arguments.find("NULL_DEVICE");
      at != std::string::npos) {
    arguments.replace(at, 11, windowsTool() ? "NUL" : "/dev/null");
  }
  for (std::size_t at; (at = arguments.find("DATA/")) != std::string::npos;) {
    arguments.replace(at, 5, kData.string() + "/");
  }
  EXPECT_EQ(run(arguments), row.status);
  EXPECT_NE(stderr_.find(row.message), std::string::npos) << stderr_;
  EXPECT_EQ(readFile(out()), "old\r\n");
  EXPECT_EQ(readTree(work_).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadInputToolTest,
    ::testing::Values(
        BadCase{{"MissingDatabase"},
                "--geoip=none.mmdb",
                1,
                "none.mmdb: cannot be read"},
        BadCase{{"NotADatabase"},
                "--geoip=incoming.txt --country=gb",
                1,
                "incoming.txt: is not a MaxMind DB file"},
        BadCase{{"EmptyDatabase"},
                "--geoip=../empty.mmdb",
                1,
                "../empty.mmdb: is not a MaxMind DB file"},
        BadCase{{"DeviceDatabase"},
                "--geoip=NULL_DEVICE",
                1,
                ": is not a MaxMind DB file"},
        BadCase{{"Asn"},
                "--geoip=DATA/test-data/GeoLite2-ASN-Test.mmdb",
                1,
                "holds no countries (a GeoLite2-ASN database)"},
        BadCase{
            {"InvalidNodeCount"},
            "--geoip=DATA/test-data/GeoIP2-City-Test-Invalid-Node-Count.mmdb",
            1,
            "is not a MaxMind DB file, or a damaged one"},
        BadCase{{"CyclicData"},
                "--geoip=DATA/bad-data/maxminddb-golang/"
                "cyclic-data-structure.mmdb",
                1,
                "is not a MaxMind DB file, or a damaged one"},
        BadCase{{"OffsetOverflow"},
                "--geoip=DATA/bad-data/libmaxminddb/"
                "libmaxminddb-offset-integer-overflow.mmdb --country=gb",
                1,
                "is not a MaxMind DB file, or a damaged one"},
        BadCase{{"BadCountry"}, "--country=gbr", 2, "invalid country 'gbr'"},
        BadCase{{"EmptyDatabaseName"}, "--geoip=", 2, "--geoip names no file"},
        BadCase{{"MalformedExcludeLine"},
                "-x ../x.txt -x ../bad.txt",
                2,
                "../bad.txt:3: '1.2.3 ; short' is not an address or a range"},
        BadCase{{"MissingExcludeFile"}, "-x ../none.txt", 1, "../none.txt"}),
    RowName());

// The reason is the system's own: Windows' text of its error code there, as
// libmaxminddb leaves no errno behind on Windows.
TEST_F(ToolTest, MissingDatabaseGivesTheSystemsReason) {
  writeFile(in(), kList);
  ASSERT_EQ(run("--geoip=none.mmdb"), 1);
  const std::string line = messageLine(0);
  const std::string head = "proxysort: none.mmdb: cannot be read (";
  if (windowsTool()) {
    // Windows' words, or Wine's, for ERROR_FILE_NOT_FOUND.
    EXPECT_TRUE(line == head + "The system cannot find the file specified.)" ||
                line == head + "File not found.)")
        << line;
  } else {
    EXPECT_EQ(line, head + "No such file or directory)");
  }
}

// A folder named as the database fails in the words it fails in as a list
// of -x, whatever the system: Linux, Windows or Wine.
TEST_F(ToolTest, FolderDatabaseFailsAsAFolderList) {
  writeFile(in(), kList);
  ASSERT_EQ(run("-x ."), 1);
  const std::string head = "proxysort: .: ";
  const std::string list = messageLine(0);
  ASSERT_EQ(list.compare(0, head.size(), head), 0) << list;
  ASSERT_EQ(run("--geoip=."), 1);
  EXPECT_EQ(messageLine(0),
            head + "cannot be read (" + list.substr(head.size()) + ")");
}

struct ExcludeCase : NamedRow {
  const char* arguments;
  const char* list;  // expected
  const char* dropped;
};

class ExcludeToolTest : public ToolTest,
                        public ::testing::WithParamInterface<ExcludeCase> {};

TEST_P(ExcludeToolTest, LeavesTheRangesOut) {
  const ExcludeCase& row = GetParam();
  writeFile(in(),
            "1.2.2.255:80 1.2.3.0:80 1.2.3.255:80 1.2.4.0:80 9.9.9.9:80 "
            "9.9.9.10:80 1.2.3.999:80\n");
  writeFile(base_ / "a.txt", "; edges\n1.2.3.0/24 # SBL\n");
  writeFile(base_ / "b.txt", "9.9.9.9/32\n\n");
  writeFile(base_ / "all.txt", "0.0.0.0/0\n");
  ASSERT_EQ(run(std::string("-v ") + row.arguments), 0) << stderr_;
  EXPECT_EQ(readFile(out()), crlf(row.list));
  EXPECT_NE(withoutCr(stderr_).find(row.dropped), std::string::npos) << stderr_;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExcludeToolTest,
    ::testing::Values(
        ExcludeCase{{"RangeEdges"},
                    "-x ../a.txt",
                    "9.9.9.10:80\n9.9.9.9:80\n1.2.4.0:80\n1.2.3.999:80\n"
                    "1.2.2.255:80\n",
                    "with an unreadable address, 2 excluded\n"},
        ExcludeCase{{"TwoFiles"},
                    "-x ../a.txt --exclude=../b.txt",
                    "9.9.9.10:80\n1.2.4.0:80\n1.2.3.999:80\n1.2.2.255:80\n",
                    ", 3 excluded\n"},
        ExcludeCase{{"Everything"},
                    "-x ../all.txt",
                    "1.2.3.999:80\n",
                    ", 6 excluded\n"},
        // The group on every port is screened as the others are.
        ExcludeCase{{"EveryPortGroup"},
                    "-p '*' -x ../a.txt",
                    "9.9.9.10:80\n9.9.9.9:80\n1.2.4.0:80\n1.2.3.999:80\n"
                    "1.2.2.255:80\n",
                    ", 2 excluded\n"}),
    RowName());

// Entries that name a kind or credentials are left out by -x alike.
TEST_F(ToolTest, ExcludeLeavesOutEntriesThatNameTheirKind) {
  writeFile(in(),
            "socks5://1.2.3.4:80 http://u:p@1.2.3.5:80 1.2.3.6:80:u:p "
            "socks4://9.9.9.9:80\n");
  writeFile(base_ / "a.txt", "1.2.3.0/24\n");
  ASSERT_EQ(run("-l -f url -x ../a.txt -v"), 0) << stderr_;
  EXPECT_EQ(readFile(out()), crlf("socks4://9.9.9.9:80\n"));
  EXPECT_NE(stderr_.find(", 3 excluded"), std::string::npos) << stderr_;
}

// Each address placed twice in one database: the second time from the
// records already read, which must give each its own country again.
TEST(GeoDatabasePlace, EachAddressKeepsItsCountryTheSecondTime) {
  ASSERT_TRUE(fs::exists(kData / "test-data"))
      << "run scripts/install-deps --tests";
  if (!kGeoDatabases) GTEST_SKIP() << "built without libmaxminddb";
  struct Row {
    const char* name;
    std::uint32_t address;
    const char* country;  // "" for none
  };
  const std::vector<Row> rows = {{"GB", 0x027da0d8, "GB"},  // 2.125.160.216
                                 {"SE", 0x59a01470, "SE"},  // 89.160.20.112
                                 {"US", 0xd8a05338, "US"},  // 216.160.83.56
                                 {"GBAgain", 0x510245a0, "GB"},  // 81.2.69.160
                                 {"Nowhere", 0x01020304, ""}};   // 1.2.3.4
  GeoDatabase db;
  ASSERT_TRUE(db.open((kData / kCountry).string()).ok());
  for (const char* pass : {"first", "second"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", " + pass + " time");
      CountryCode code = 1;
      ASSERT_TRUE(db.place(row.address, &code));
      EXPECT_EQ(code == kNoCountry ? "" : countryText(code), row.country);
    }
  }
}

// A database whose search tree leads nowhere opens, and fails at the first
// lookup: with or without a country list, and in every format, the run
// fails and the old list stays.
TEST_F(ToolTest, DamagedTreeFailsWhateverTheOptions) {
  std::string bytes = readFile(kData / "test-data/GeoIP2-Country-Test.mmdb");
  ASSERT_GT(bytes.size(), 3u) << "run scripts/install-deps --tests";
  bytes.replace(0, 3, "\xff\xff\xff");  // node 0's left record
  writeFile(base_ / "bad.mmdb", bytes);
  for (const char* options : {"-f csv", "-v", "--country=gb", "-f json -v"}) {
    writeFile(in(), kList);
    writeFile(out(), "old\r\n");
    EXPECT_EQ(run(std::string("--geoip=../bad.mmdb ") + options), 1) << options;
    EXPECT_NE(stderr_.find("damaged: a lookup failed"), std::string::npos)
        << options << ": " << stderr_;
    EXPECT_EQ(readFile(out()), "old\r\n") << options;
  }
}

// Where a country list looks without --geoip: the names in order, each in
// every folder before the next name.
TEST(GeoDatabaseLookup, TakesTheFirstNameInAnyFolder) {
  std::string pattern =
      (fs::temp_directory_path() / "proxysort-geo-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path base = pattern;
  fs::create_directories(base / "one");
  fs::create_directories(base / "two");
  const std::vector<std::string> folders = {(base / "one").string(),
                                            (base / "two").string()};
  EXPECT_EQ(findGeoDatabase(folders), "");
  writeFile(base / "one" / "GeoIP2-City.mmdb", "");
  EXPECT_EQ(findGeoDatabase(folders),
            (base / "one" / "GeoIP2-City.mmdb").string());
  writeFile(base / "two" / "GeoLite2-City.mmdb", "");
  EXPECT_EQ(findGeoDatabase(folders),
            (base / "two" / "GeoLite2-City.mmdb").string());
  writeFile(base / "two" / "GeoIP2-Country.mmdb", "");
  EXPECT_EQ(findGeoDatabase(folders),
            (base / "two" / "GeoIP2-Country.mmdb").string());
  fs::create_directories(base / "two" / "GeoLite2-Country.mmdb");  // a folder
  EXPECT_EQ(findGeoDatabase(folders),
            (base / "two" / "GeoIP2-Country.mmdb").string());
  writeFile(base / "one" / "GeoLite2-Country.mmdb", "");
  EXPECT_EQ(findGeoDatabase(folders),
            (base / "one" / "GeoLite2-Country.mmdb").string());
  fs::remove_all(base);
}

}  // namespace
}  // namespace proxysort

#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/port_list.h"
#include "app/proxy_list.h"
#include "base/port.h"
#include "filter/countries.h"
#include "intake/entry_table.h"
#include "output/list_format.h"
#include "platform/manual.h"
#include "platform/path.h"

namespace proxysort {

namespace {

constexpr const char* kUsage =
    "Usage: proxysort [OPTION]... [INPUT]...\n"
    "Reads the proxy lists INPUT as one list of address:port entries, keeps\n"
    "the proxies on the ports of the groups and writes them one CR LF line\n"
    "each: group by group, each from the highest address to the lowest.\n"
    "\n"
    "  INPUT              a list to read; - reads standard input. Several\n"
    "                     are read in order. Default: incoming.txt, created\n"
    "                     empty when missing.\n"
    "  -o, --output=FILE  where the list goes; - writes standard output.\n"
    "                     Default: New_proxy_list.txt in the first INPUT's\n"
    "                     folder, or standard output when that INPUT is -.\n"
    "                     A file is replaced only once the list is whole:\n"
    "                     a run that fails leaves it as it was.\n"
    "  -p, --ports=LIST   the groups, in output order: ports separated by\n"
    "                     commas. PORT takes the entries on that port (80\n"
    "                     takes 80, not 8080 or 8000); PORT* those whose port\n"
    "                     begins with its digits (80* takes 80, 8000, 8081).\n"
    "                     An entry goes to the first group that takes it and\n"
    "                     is written with that group's port. A last item *\n"
    "                     takes every entry left on a port (1 to {max port};\n"
    "                     0080 is 80; 0, 80a are not), each written with its\n"
    "                     own port, by address, then port.\n"
    "                     Default: {ports}\n"
    "  -f, --format=FORMAT\n"
    "                     the lines' shape: plain (1.2.3.4:8080), url\n"
    "                     (http://1.2.3.4:8080), proxychains (http 1.2.3.4\n"
    "                     8080), csv (1.2.3.4,8080 under the header\n"
    "                     address,port), json (one array of\n"
    "                     {\"address\":\"1.2.3.4\",\"port\":8080}, an object\n"
    "                     a line), jsonl (those objects alone, one a line).\n"
    "                     Default: plain\n"
    "      --lf           end every line with LF alone, for shells and Unix\n"
    "                     tools. Default: CR LF\n"
    "  -c, --check[=KIND] try each proxy that would be written, on the port\n"
    "                     written, and write only those that answer: KIND\n"
    "                     http (default), socks4, socks5, or any (each\n"
    "                     proxy in http, socks5 and socks4 side by side,\n"
    "                     three connections; the first kind that answers\n"
    "                     keeps it; url, proxychains, csv and json lines\n"
    "                     say which). Without --check-url a proxy answers "
    "when\n"
    "                     it replies in its protocol to a request for the\n"
    "                     host 'invalid', which no name server knows:\n"
    "                     nothing else is contacted. A proxy that asks for\n"
    "                     a password is not kept; a SOCKS5 reply that\n"
    "                     chooses a method never offered (an echo service\n"
    "                     sends back 05 01) is a wrong answer. With -f\n"
    "                     proxychains, HTTP proxies are tried as it uses\n"
    "                     them, through a tunnel: CONNECT, not GET.\n"
    "      --check-url=URL\n"
    "                     implies --check: a proxy answers only when it\n"
    "                     gets URL's page. http://HOST[:PORT][/PATH] is\n"
    "                     first fetched directly, twice: a proxy's reply\n"
    "                     must have its status and, when both fetches gave\n"
    "                     the same bytes, its body (the first {page bytes}\n"
    "                     bytes); a direct fetch that fails ends the run.\n"
    "                     It is fetched once there is a proxy to try.\n"
    "                     https://HOST[:PORT]: the tunnel must carry a TLS\n"
    "                     server's hello.\n"
    "                     HOST is a name or a dotted address (1.2.3.4);\n"
    "                     localhost, names under .localhost and the\n"
    "                     addresses --private tries are refused without\n"
    "                     it; 0.0.0.0/8, multicast, reserved addresses and\n"
    "                     numbers in other forms (127.1, 0x7f.0.0.1,\n"
    "                     2130706433) always\n"
    "      --expect=TEXT  with an http --check-url, a proxy's reply must be\n"
    "                     a 2xx whose body holds TEXT; no direct fetch is\n"
    "                     made (for a page that changes, or one that this\n"
    "                     machine cannot reach itself)\n"
    "      --judge=URL    implies --check: URL (http://) is a page that\n"
    "                     shows the request it got (REMOTE_ADDR = ... and\n"
    "                     HTTP_... lines, or JSON with \"origin\" and\n"
    "                     \"headers\"). Fetched directly first, for this\n"
    "                     machine's address; then a proxy answers when the\n"
    "                     page it gets shows the run's token (sent in the\n"
    "                     User-Agent), and is transparent when the page\n"
    "                     shows this machine's address, anonymous when it\n"
    "                     shows a header that proxies add (Via,\n"
    "                     X-Forwarded-For, ...), elite otherwise; csv lines\n"
    "                     gain an anonymity column, json ones a member\n"
    "      --anonymity=LEVEL\n"
    "                     with --judge, keep only the proxies at LEVEL or\n"
    "                     better: transparent, anonymous, elite\n"
    "  -t, --timeout=SECONDS\n"
    "                     how long one proxy may take, from the start of a\n"
    "                     connection to its answer (such as 0.5).\n"
    "                     Default: {timeout}\n"
    "  -j, --jobs=N       proxies tried at once, as many as the system lets\n"
    "                     files be open at most. Default: {jobs}\n"
    "      --first=N      with --check, stop trying once N proxies have\n"
    "                     answered (with --anonymity, at that level), and\n"
    "                     write those\n"
    "      --sort=ORDER   each group's order: address (from the highest\n"
    "                     address to the lowest), or, with --check, time\n"
    "                     (from the proxy that answered quickest to the\n"
    "                     slowest, equal times by address; csv and json\n"
    "                     write each time as ms). Default: address\n"
    "      --private      with --check, try proxies on private, shared,\n"
    "                     loopback, link-local, IETF protocol (192.0.0.0/24),\n"
    "                     documentation, benchmarking and 6to4 relay\n"
    "                     (192.88.99.0/24) addresses too. Default: public\n"
    "                     addresses only; 0.0.0.0/8, multicast and reserved\n"
    "                     ones are never tried\n"
    "  -x, --exclude=FILE leave out the addresses (1.2.3.4) and ranges\n"
    "                     (1.2.3.0/24) that FILE holds, one a line; # and ;\n"
    "                     start a comment. May be given more than once\n"
    "      --geoip=FILE   the MaxMind DB file (GeoLite2 or GeoIP2 Country or\n"
    "                     City, DB-IP lite) that places proxies in countries;\n"
    "                     csv lines gain a country column, json ones a\n"
    "                     \"country\" (null where none); with -v, the written\n"
    "                     proxies are counted by country. Default with a\n"
    "                     country list: the first of GeoLite2-Country,\n"
    "                     GeoIP2-Country, GeoLite2-City and GeoIP2-City\n"
    "                     .mmdb where geoipupdate puts them\n"
    "                     ({geoip folders})\n"
    "      --country=LIST keep only the proxies in these countries: ISO 3166\n"
    "                     two-letter codes, any case, separated by commas\n"
    "                     (de,NL); a proxy the database does not place goes\n"
    "      --exclude-country=LIST\n"
    "                     leave out the proxies in these countries; one the\n"
    "                     database does not place stays. -x and the\n"
    "                     countries leave proxies out before any is tried\n"
    "  -u, --unique       write each proxy once (default: repeats stay)\n"
    "  -l, --lenient      find the address and port anywhere in an entry:\n"
    "                     the first a.b.c.d:port (fields of up to three\n"
    "                     digits, at most 255; a port of up to five, at\n"
    "                     most {max port}), so http://1.2.3.4:8080,\n"
    "                     user:pass@1.2.3.4:8080 and 1.2.3.4:8080:user:pass\n"
    "                     are read as 1.2.3.4:8080. Default: only digits\n"
    "                     and dots before the first colon; the port after\n"
    "                     the port's colon, the last before any @; the\n"
    "                     address written from the text before that colon\n"
    "                     (so 1.2.3.4:5:8080 passes the first test, then is\n"
    "                     dropped as an unreadable address). Without -l, a\n"
    "                     run says how many entries -l would add.\n"
    "                     With -l an entry keeps the kind its scheme names\n"
    "                     (http, socks4, socks5; socks4a is written socks4,\n"
    "                     socks5h socks5) and its credentials (user:pass@\n"
    "                     before the address, :user:pass after the port):\n"
    "                     url lines write socks5://user:pass@1.2.3.4:1080,\n"
    "                     proxychains lines socks5 1.2.3.4 1080 user pass,\n"
    "                     csv and json add kind, user and password where an\n"
    "                     entry has them. Passwords are written in the list\n"
    "                     as given, never in messages. -u then counts two\n"
    "                     entries as one proxy when address, port, kind and\n"
    "                     user agree (plain lines: address and port). -l\n"
    "                     also reads lists in every -f format: a\n"
    "                     proxychains line (kind, address, port,\n"
    "                     and a user and a password unless the next word is\n"
    "                     a kind or holds an address), csv lines under their\n"
    "                     header, json objects with address and port. With\n"
    "                     --check and no KIND, each proxy is tried in the\n"
    "                     kind its entry names (HTTP where none), with its\n"
    "                     credentials (HTTP Basic, SOCKS5 username and\n"
    "                     password, SOCKS4 user id); one that refuses them\n"
    "                     counts as asking for a password.\n"
    "  -v, --verbose      after the run, count on standard error the entries\n"
    "                     read, written and dropped, and with a database the\n"
    "                     proxies written by country\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "  --                 end the options: a later word beginning with -\n"
    "                     is a file name\n"
    "\n"
    "Examples:\n"
    "  proxysort                        incoming.txt to New_proxy_list.txt\n"
    "  proxysort -u a.txt b.txt -o all.txt    two lists, each proxy once\n"
    "  proxysort -p 1080,9999,8080 list.txt   these ports, in this order\n"
    "  proxysort -p '{ports}' list.txt   the default, spelled out\n"
    "  proxysort -l -p 1080 socks.txt   socks5://1.2.3.4:1080 and such\n"
    "  proxysort -f url list.txt -o -   http://1.2.3.4:8080 lines, for curl\n"
    "  proxysort -u -c -t 2 list.txt    only the HTTP proxies that answer\n"
    "  proxysort -c socks5 -p 1080 --check-url=https://example.org list.txt\n"
    "                                   SOCKS5 proxies that reach the site\n"
    "  proxysort -c any -p 1080,8080,3128 -f url mixed.txt\n"
    "                                   each that answers, with its kind\n"
    "  cat a.txt | proxysort - -o -     as a filter\n"
    "\n"
    "Exit status: 0 the list was written; 1 a file could not be read or\n"
    "written (every file is then left as it was), the --geoip file is no\n"
    "MaxMind DB, a damaged one or one without countries, the memory for the\n"
    "entries was refused, the --check-url page or the judge could not be\n"
    "fetched directly (or is no 2xx page, or a judge's page that can judge),\n"
    "no proxy could be reached from here, or the help or the summary could\n"
    "not be shown;\n"
    "2 the command line was wrong, or a country list found no database.\n"
    "\n"
    "Limits: every entry is read, as far as memory allows, up to {max text}\n"
    "bytes of entries; an entry keeps its first {entry bytes} bytes.\n"
    "\n";

#ifdef _WIN32
constexpr const char* kGeoFolders = "beside proxysort.exe";
#else
constexpr const char* kGeoFolders = "/usr/share/GeoIP, /var/lib/GeoIP";
#endif

// Puts `value` where `name` stands in `text`.
void fill(std::string& text, std::string_view name, const std::string& value) {
  for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
    text.replace(at, name.size(), value);
  }
}

// Whole seconds as "5", others as "0.5".
std::string secondsText(std::chrono::milliseconds time) {
  std::string text = std::to_string(time.count() / 1000);
  if (const auto part = time.count() % 1000; part != 0) {
    std::string digits = std::to_string(1000 + part).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    text.append(".").append(digits);
  }
  return text;
}

// The help: the usage text with the tool's own numbers.
std::string help() {
  std::string text = kUsage;
  fill(text, "{ports}", portListText(kDefaultGroups));
  fill(text, "{max port}", std::to_string(kMaxPort));
  fill(text, "{max text}", std::to_string(EntryTable::kMaxTextBytes));
  fill(text, "{entry bytes}", std::to_string(kMaxTokenBytes));
  fill(text, "{timeout}", secondsText(kDefaultTimeout));
  fill(text, "{jobs}", std::to_string(kDefaultJobs));
  fill(text, "{page bytes}", std::to_string(kMaxPageBytes));
  fill(text, "{geoip folders}", kGeoFolders);
  return text + "See " + kManual + " for the list format and the messages.\n";
}

constexpr const char* kTryHelp =
    "Try 'proxysort --help' for more information.\n";

constexpr const char* kDefaultInput = "incoming.txt";
constexpr std::string_view kDefaultOutputName = "New_proxy_list.txt";

// Options without a short form get values beyond any character.
constexpr int kVersion = 256;
constexpr int kCheckUrl = 257;
constexpr int kPrivate = 258;
constexpr int kFirst = 259;
constexpr int kLfOption = 260;
constexpr int kGeoip = 261;
#ifdef PROXYSORT_GEOIP
constexpr bool kGeoBuilt = true;
#else
constexpr bool kGeoBuilt = false;
#endif
constexpr const char* kNoGeo =
    "this proxysort is built without --geoip, --country and "
    "--exclude-country";
constexpr int kCountry = 262;
constexpr int kExcludeCountry = 263;
constexpr int kSort = 264;
constexpr int kExpect = 265;
constexpr int kJudge = 266;
constexpr int kAnonymity = 267;

constexpr const char* kShortOptions = ":o:p:f:c::t:j:x:ulvh";
constexpr option kLongOptions[] = {
    {"check", optional_argument, nullptr, 'c'},
    {"check-url", required_argument, nullptr, kCheckUrl},
    {"timeout", required_argument, nullptr, 't'},
    {"jobs", required_argument, nullptr, 'j'},
    {"private", no_argument, nullptr, kPrivate},
    {"first", required_argument, nullptr, kFirst},
    {"sort", required_argument, nullptr, kSort},
    {"expect", required_argument, nullptr, kExpect},
    {"judge", required_argument, nullptr, kJudge},
    {"anonymity", required_argument, nullptr, kAnonymity},
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, 'f'},
    {"ports", required_argument, nullptr, 'p'},
    {"exclude", required_argument, nullptr, 'x'},
    {"geoip", required_argument, nullptr, kGeoip},
    {"country", required_argument, nullptr, kCountry},
    {"exclude-country", required_argument, nullptr, kExcludeCountry},
    {"unique", no_argument, nullptr, 'u'},
    {"lenient", no_argument, nullptr, 'l'},
    {"lf", no_argument, nullptr, kLfOption},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string folderOf(const std::string& path) {
  const std::size_t end = path.find_last_of(kPathSeparators);
  return end == std::string::npos ? "" : path.substr(0, end + 1);
}

int misuse(const std::string& what, std::string* message) {
  *message = "proxysort: " + what + "\n" + kTryHelp;
  return kExitUsage;
}

// 'first' followed by `second`, in quotes; built by appending, as GCC 12
// warns wrongly about "literal" + std::string.
std::string quote(std::string_view first, std::string_view second = "") {
  return std::string("'").append(first).append(second).append("'");
}

bool isOption(int value) {
  return std::any_of(std::begin(kLongOptions), std::end(kLongOptions) - 1,
                     [&](const option& o) { return o.val == value; });
}

// What was wrong with the long option `word` ("--name" or "--name=value"),
// in the GNU tools' words.
std::string longOptionProblem(std::string_view word) {
  const std::string_view name = word.substr(2, word.find('=') - 2);
  std::vector<const option*> matches;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    const std::string_view full = o->name;
    if (full == name) {
      matches = {o};
      break;
    }
    if (full.substr(0, name.size()) == name) matches.push_back(o);
  }
  const std::string quoted = quote(word);
  if (matches.empty()) return "unrecognized option " + quoted;
  if (matches.size() > 1) {
    std::string text = "option " + quoted + " is ambiguous; possibilities:";
    for (const option* o : matches) {
      text.append(" ").append(quote("--", o->name));
    }
    return text;
  }
  const std::string full = quote("--", matches[0]->name);
  return matches[0]->has_arg == no_argument
             ? "option " + full + " doesn't allow an argument"
             : "option " + full + " requires an argument";
}

// getopt_long's failure, returned as `result`, for the word it stopped in.
// An unknown letter leaves its own value in optopt, whatever word getopt_long
// last finished; a long option leaves 0 or the value of the option it named.
std::string optionProblem(int result, const char* word) {
  const bool longOption = (optopt == 0 || isOption(optopt)) &&
                          std::string_view(word).substr(0, 2) == "--";
  if (longOption) return longOptionProblem(word);
  const std::string letter = quote(std::string(1, optopt));
  return result == ':' ? "option requires an argument -- " + letter
                       : "invalid option -- " + letter;
}

// Reads a --sort order: true for time, false for address.
bool readSortOrder(std::string_view text, bool* byTime) {
  if (text != "address" && text != "time") return false;
  *byTime = text == "time";
  return true;
}

// Reads an --anonymity level; false, `level` unchanged, for another word.
bool readAnonymity(std::string_view text, Anonymity* level) {
  constexpr std::pair<std::string_view, Anonymity> kLevels[] = {
      {"transparent", Anonymity::kTransparent},
      {"anonymous", Anonymity::kAnonymous},
      {"elite", Anonymity::kElite},
  };
  for (const auto& [name, value] : kLevels) {
    if (text == name) {
      *level = value;
      return true;
    }
  }
  return false;
}

// What is wrong with the page options together; empty when nothing is.
std::string pageOptionsProblem(const Options& options, bool urlGiven,
                               bool expectGiven) {
  const CheckRules& rules = options.checkRules;
  if (urlGiven && rules.judge) {
    return "--judge and --check-url both name the page to get; give one";
  }
  if (expectGiven && !urlGiven) return "--expect is for --check-url";
  if (expectGiven && rules.url.secure) {
    return "--expect needs an http:// --check-url: an https page is not read";
  }
  if (rules.judge && rules.url.secure) {
    return "--judge needs an http:// page: an https page is not read";
  }
  if (rules.atLeast != Anonymity::kUnjudged && !rules.judge) {
    return "--anonymity is for --judge";
  }
  return "";
}

// The default output: New_proxy_list.txt beside the first input, or
// standard output after a standard input.
std::string defaultOutput(const std::string& firstInput) {
  if (firstInput == kStandardStream) return kStandardStream;
  return folderOf(firstInput) + std::string(kDefaultOutputName);
}

}  // namespace

int readFlags(std::span<const std::string> args, Options* options,
              std::string* message) {
  // getopt_long wants argv as main gets it; it reorders the pointers, not
  // the words, so operands keep their order after the options.
  std::vector<char*> argv{const_cast<char*>("proxysort")};
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;
  options->groups.assign(kDefaultGroups.begin(), kDefaultGroups.end());
  options->checkRules.jobs = kDefaultJobs;
  bool outputGiven = false;
  bool checkingGiven = false;
  bool urlGiven = false;
  bool expectGiven = false;
  // Messages are the tool's own, shown where every message goes; 0 starts
  // a new scan, so the function can be called more than once.
  opterr = 0;
  optind = 0;
  for (int opt; (opt = getopt_long(argc, argv.data(), kShortOptions,
                                   kLongOptions, nullptr)) != -1;) {
    switch (opt) {
      case 'o':
        options->output = optarg;
        outputGiven = true;
        break;
      case 'p':
        if (std::string err; !readPortList(optarg, &options->groups, &err)) {
          return misuse(err, message);
        }
        break;
      case 'f':
        if (!readListFormat(optarg, &options->rules.format)) {
          return misuse("unknown format " + quote(optarg) +
                            "; the formats are " + kListFormatNames,
                        message);
        }
        break;
      case 'c':
        options->check = true;
        // "-c socks5" reads as users mean it: the kind, not a file (which
        // ./socks5 names).
        if (optarg == nullptr && optind < argc &&
            readCheckKind(argv[optind], &options->checkRules)) {
          ++optind;
        } else if (optarg != nullptr &&
                   !readCheckKind(optarg, &options->checkRules)) {
          return misuse("unknown kind of proxy " + quote(optarg) +
                            "; the kinds are " + kCheckKindNames,
                        message);
        }
        break;
      case kCheckUrl:
      case kJudge:
        options->check = true;
        options->checkRules.hasUrl = true;
        urlGiven |= opt == kCheckUrl;
        options->checkRules.judge |= opt == kJudge;
        if (std::string err;
            !readCheckUrl(optarg, &options->checkRules.url, &err)) {
          return misuse(err, message);
        }
        break;
      case 't':
        checkingGiven = true;
        if (!readTimeout(optarg, &options->checkRules.timeout)) {
          return misuse("invalid timeout " + quote(optarg) +
                            "; it is seconds above 0, at most " +
                            std::to_string(kMaxTimeoutSeconds) +
                            ", such as 5 or 0.5",
                        message);
        }
        break;
      case kPrivate:
        options->rules.tryPrivate = true;
        checkingGiven = true;
        break;
      case kFirst:
        checkingGiven = true;
        if (!readFirst(optarg, &options->checkRules.first)) {
          return misuse("invalid number of proxies " + quote(optarg) +
                            "; it is 1 to " + std::to_string(kMaxFirst),
                        message);
        }
        break;
      case kSort:
        if (!readSortOrder(optarg, &options->rules.byTime)) {
          return misuse("unknown order " + quote(optarg) +
                            "; the orders are address, time",
                        message);
        }
        break;
      case kExpect:
        expectGiven = true;
        if (*optarg == '\0') return misuse("--expect names no text", message);
        options->checkRules.page.by = PageRule::By::kExpect;
        options->checkRules.page.text = optarg;
        break;
      case kAnonymity:
        if (!readAnonymity(optarg, &options->checkRules.atLeast)) {
          return misuse("unknown level " + quote(optarg) +
                            "; the levels are transparent, anonymous, elite",
                        message);
        }
        break;
      case 'j':
        checkingGiven = true;
        if (!readJobs(optarg, &options->checkRules.jobs)) {
          return misuse("invalid number of jobs " + quote(optarg) +
                            "; it is 1 to " + std::to_string(kMaxJobs),
                        message);
        }
        break;
      case 'x':
        options->excludeFiles.push_back(optarg);
        break;
      case kGeoip:
        if (!kGeoBuilt) return misuse(kNoGeo, message);
        if (*optarg == '\0') return misuse("--geoip names no file", message);
        options->geoip = optarg;
        options->geoipWanted = true;
        break;
      case kCountry:
      case kExcludeCountry:
        if (!kGeoBuilt) return misuse(kNoGeo, message);
        options->geoipWanted = true;
        if (std::string err; !readCountryList(
                optarg,
                opt == kCountry ? &options->rules.addresses.countries
                                : &options->rules.addresses.notCountries,
                &err)) {
          return misuse(err, message);
        }
        break;
      case 'u':
        options->rules.unique = true;
        break;
      case 'l':
        options->rules.lenient = true;
        break;
      case kLfOption:
        options->rules.lineEnd = kLf;
        break;
      case 'v':
        options->verbose = true;
        break;
      case 'h':
        *message = help();
        return kExitSuccess;
      case kVersion:
        *message = std::string("proxysort ") + PROXYSORT_VERSION + "\n";
        return kExitSuccess;
      default:
        return misuse(optionProblem(opt, argv[optind - 1]), message);
    }
  }
  if (checkingGiven && !options->check) {
    return misuse("--timeout, --jobs, --private and --first are for --check",
                  message);
  }
  if (options->rules.byTime && !options->check) {
    return misuse("--sort=time is for --check", message);
  }
  if (const std::string problem =
          pageOptionsProblem(*options, urlGiven, expectGiven);
      !problem.empty()) {
    return misuse(problem, message);
  }
  // Judged once every flag is read: --private may come after the URL.
  if (std::string err;
      options->checkRules.hasUrl &&
      !mayAskFor(options->checkRules.url, options->rules.tryPrivate, &err)) {
    return misuse(err, message);
  }
  // proxychains reaches every host through a tunnel: a proxy that serves
  // GET but refuses CONNECT is of no use to it.
  options->checkRules.tunnel =
      options->rules.format == ListFormat::kProxychains;
  options->rules.scheme = checkKindName(options->checkRules.kinds.front());
  options->rules.kindPerLine = options->checkRules.kinds.size() > 1;
  options->rules.judged = options->checkRules.judge;
  options->rules.atLeast = options->checkRules.atLeast;
  options->inputs.assign(argv.begin() + optind, argv.begin() + argc);
  options->createInput = options->inputs.empty();
  if (options->inputs.empty()) options->inputs.push_back(kDefaultInput);
  if (!outputGiven) options->output = defaultOutput(options->inputs.front());
  return -1;
}

}  // namespace proxysort

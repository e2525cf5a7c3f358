#include "app/options.h"

#include <string_view>

namespace proxysort {

namespace {

constexpr const char* kUsage =
    "Usage: proxysort [OPTION]... [INPUT [OUTPUT]]\n"
    "Keeps the proxies of the list INPUT whose port begins with 8080, 80 or\n"
    "3128 and writes them to OUTPUT, one CR LF line each: the 8080 group,\n"
    "then 80, then 3128, each from the highest address to the lowest.\n"
    "\n"
    "  INPUT          the list to read; - reads standard input.\n"
    "                 Default: incoming.txt, created empty when missing.\n"
    "  OUTPUT         where the list goes; - writes standard output.\n"
    "                 Default: New_proxy_list.txt in INPUT's folder, or\n"
    "                 standard output when INPUT is -.\n"
    "\n"
    "  -v, --verbose  after the run, count on standard error the entries\n"
    "                 read, written and dropped\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             end the options: a later word beginning with - is\n"
    "                 a file name\n"
    "\n"
    "Exit status: 0 the list was written; 1 a file could not be read or\n"
    "written, the input held more than 99999 entries, or the memory for the\n"
    "tables was refused; 2 the command line was wrong.\n"
    "\n"
    "See 'man proxysort' for the list format and the messages.\n";

constexpr const char* kTryHelp =
    "Try 'proxysort --help' for more information.\n";

constexpr std::string_view kDefaultOutputName = "New_proxy_list.txt";

// Where a file name's folder part ends: after its last separator.
#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\:";
#else
constexpr std::string_view kSeparators = "/";
#endif

std::string folderOf(const std::string& path) {
  const std::size_t end = path.find_last_of(kSeparators);
  return end == std::string::npos ? "" : path.substr(0, end + 1);
}

int misuse(const std::string& what, std::string* message) {
  *message = "proxysort: " + what + "\n" + kTryHelp;
  return kExitUsage;
}

}  // namespace

int readFlags(std::span<const std::string> args, Options* options,
              std::string* message) {
  std::string names[2];
  int count = 0;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "-h" || arg == "--help") {
        *message = kUsage;
        return kExitSuccess;
      } else if (arg == "--version") {
        *message = std::string("proxysort ") + PROXYSORT_VERSION + "\n";
        return kExitSuccess;
      } else if (arg == "-v" || arg == "--verbose") {
        options->verbose = true;
      } else {
        return misuse("unrecognized option '" + arg + "'", message);
      }
      continue;
    }
    if (count == 2) return misuse("too many operands", message);
    names[count++] = arg;
  }
  if (count >= 1) {
    options->input = names[0];
    options->createInput = false;
    options->output =
        names[0] == kStandardStream
            ? std::string(kStandardStream)
            : folderOf(names[0]) + std::string(kDefaultOutputName);
  }
  if (count == 2) options->output = names[1];
  return -1;
}

}  // namespace proxysort

// proxysort: reads proxy lists ("incoming.txt" in the working folder unless
// named) as one and writes the proxies of its port groups (8080, 80 and
// 3128 unless told), highest address first, to "New_proxy_list.txt" beside
// the first, or where it is told.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/port_list.h"
#include "app/proxy_list.h"
#include "check/progress_line.h"
#include "check/socket_checker.h"
#include "filter/exclude_list.h"
#include "filter/range_table.h"
#include "grouping/port_table.h"
#include "grouping/record_table.h"
#include "intake/entry_note.h"
#include "intake/entry_table.h"
#include "intake/loader.h"
#include "platform/geo_database.h"
#include "platform/open_files.h"
#include "platform/platform.h"

namespace proxysort {
namespace {

constexpr const char* kStandardInput = "standard input";
constexpr const char* kStandardOutput = "standard output";
constexpr const char* kStandardError = "standard error";

// Where each entry starts, and the ordering's scratch, take huge pages from
// these sizes on: below them small pages cost less memory (a list of 99,999
// entries then fits two huge pages and a few small ones), and little time.
constexpr std::size_t kLargeIndex = std::size_t{2} << 20;
constexpr std::size_t kLargeScratch = std::size_t{512} << 10;

// How messages name a file: as the user gave it, or the stream it is.
std::string labelOf(const std::string& name, const char* stream) {
  return name == kStandardStream ? stream : name;
}

bool openFile(File& file, const std::string& name, File::Mode mode,
              const char* stream) {
  if (name == kStandardStream) return file.openStandard(mode, stream);
  return file.open(name, mode);
}

// Reads every input, in order, into `table`, and what each held into
// `read`. Only the default input is created when missing, so the folder
// shows where the list goes; a named one that is missing is a mistake.
// Each input that cannot be opened or read is reported; after the first,
// the others are only opened, to be reported too. Reading stops where the
// table has no room for the next entry.
std::vector<Status> loadInputs(const Options& options, EntryTable& table,
                               std::vector<std::uint64_t>* read) {
  std::vector<Status> problems;
  const File::Mode mode =
      options.createInput ? File::Mode::kReadOrCreate : File::Mode::kRead;
  // Standard input ends once, at its end or its end mark: named again, it
  // holds nothing, whatever the reading had buffered past the mark.
  bool standardInputEnded = false;
  for (const std::string& name : options.inputs) {
    const int before = table.slotCount();
    const bool ended = name == kStandardStream && standardInputEnded;
    File in;
    if (openFile(in, name, mode, kStandardInput) && problems.empty() &&
        !ended) {
      readEntries(in, table);
      standardInputEnded |= name == kStandardStream;
    }
    in.close();
    if (!in.status().ok()) problems.push_back(in.status());
    read->push_back(static_cast<std::uint64_t>(table.slotCount() - before));
    if (table.failure() != EntryTable::Failure::kNone) break;
  }
  return problems;
}

// Why `table` found no room, in a user's words.
Status roomProblem(const EntryTable& table, const TableMemory& text,
                   const TableMemory& starts) {
  if (table.failure() == EntryTable::Failure::kLimit) {
    return Status::failure("the entries read pass " +
                           std::to_string(EntryTable::kMaxTextBytes) +
                           " bytes, the most that one run holds");
  }
  return text.status().ok() ? starts.status() : text.status();
}

// On a terminal, the trying shows how far it has come on one line, which
// goes once it is done. The line is cut to the terminal's width at each
// showing, so a resize is followed.
SocketChecker::Report progressReport(const CheckRules& rules) {
  if (!progressShown()) return nullptr;
  return [rules](const CheckProgress& progress) {
    const std::size_t room = lineRoom(terminalColumns());
    if (progress.done) return showProgress("", room);
    showProgress(progressLine(progress, rules, room), room);
  };
}

// What leaves proxies out by their address, read before any list, so that
// a bad -x file or database leaves every file as it was.
struct AddressTables {
  RangeTable excluded;
  GeoDatabase database;
  bool placing = false;  // the database is open
};

// All of the file `name`, or a failure.
Status readWhole(const std::string& name, std::string* bytes) {
  File in;
  if (in.open(name, File::Mode::kRead)) {
    char buffer[1 << 16];
    for (std::size_t got; (got = in.read(buffer, sizeof buffer)) > 0;) {
      bytes->append(buffer, got);
    }
  }
  in.close();
  return in.status();
}

// The run's own token and TLS hello bytes, drawn anew each run: a page
// cannot show back a token it was never sent.
void drawSecrets(CheckRules* rules) {
  std::random_device device;
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto* bytes : {&rules->hello.random, &rules->hello.sessionId,
                      &rules->hello.keyShare}) {
    for (std::uint8_t& b : *bytes) b = static_cast<std::uint8_t>(byte(device));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  rules->token.clear();
  for (int i = 0; i < 16; ++i) rules->token.push_back(kHex[byte(device) & 15]);
}

struct Outcome {
  std::vector<Status> problems;  // in the order met; none when it did its job
  std::string summary;  // for --verbose, and the hint, once the list is written
  bool misuse = false;  // the problems are the command line's
};

// Reads the -x files and opens the database a country list or --geoip asks
// for. A line of -x that is no address or range, and a country list with no
// database to be found, are the command line's mistakes.
Outcome readAddressTables(const Options& options, AddressTables* tables) {
  for (const std::string& name : options.excludeFiles) {
    std::string bytes;
    if (Status read = readWhole(name, &bytes); !read.ok()) return {{read}, ""};
    if (std::string err; !readExcludeList(bytes, &tables->excluded, &err)) {
      return {{Status::failure(name + ":" + err)}, "", true};
    }
  }
  tables->excluded.seal();
  if (!options.geoipWanted) return {};
  std::string path = options.geoip;
  if (path.empty()) path = findGeoDatabase(geoDatabaseFolders());
  if (path.empty()) {
    std::string folders;
    for (const std::string& folder : geoDatabaseFolders()) {
      folders += (folders.empty() ? "" : " or ") + folder;
    }
    return {{Status::failure(
                "no country database: name one with --geoip=FILE, or let "
                "geoipupdate put GeoLite2-Country.mmdb in " +
                folders)},
            "",
            true};
  }
  if (Status opened = tables->database.open(path); !opened.ok()) {
    return {{opened}, ""};
  }
  tables->placing = true;
  return {};
}

// A failed write leaves every file as it was, but standard output, which
// keeps the whole lines written before it.
Status writeOutput(const Options& options, const CheckRules& checkRules,
                   const AddressTables& tables, const PortTable& ports,
                   EntryTable& table, int lastSlot, RecordTable& records,
                   const TableMemory& scratch, ListCounts& counts) {
  ListRules rules = options.rules;
  if (!options.excludeFiles.empty())
    rules.addresses.excluded = &tables.excluded;
  if (tables.placing) rules.addresses.placer = &tables.database;
  std::optional<SocketChecker> checker;
  if (options.check) {
    checker.emplace(checkRules, raiseOpenFileLimit(),
                    progressReport(checkRules), options.rules.tryPrivate);
    rules.checker = &*checker;
  }
  File out;
  if (!openFile(out, options.output, File::Mode::kReplace, kStandardOutput)) {
    return out.status();
  }
  if (!writeProxyList(table, lastSlot, ports, rules, records, out, &counts) &&
      out.status().ok()) {
    if (!counts.checkComplete) return checker->status();
    if (!counts.placeComplete) {
      return Status::failure(
          options.geoip.empty() ? "the country database" : options.geoip,
          "damaged: a lookup failed");
    }
    // No memory for the ordering or the hint's count, before any line:
    // `out` goes unclosed, and its new file with it.
    if (!counts.hintComplete) {
      return Status::failure("no memory for the entries that -l reads",
                             memoryRefused());
    }
    return scratch.status();
  }
  out.close();
  return out.status();
}

std::string entriesRead(const std::string& label, std::uint64_t read) {
  return "proxysort: " + label + ": " + std::to_string(read) +
         (read == 1 ? " entry" : " entries") + " read\n";
}

// How many countries the --verbose line names; the rest are summed.
constexpr std::size_t kCountriesShown = 10;

// With a database: the lines written by country, the largest first (by
// code among equals), then the rest summed, then those no country places.
std::string countriesLine(const Options& options, const ListCounts& counts) {
  if (!options.geoipWanted) return "";
  std::vector<std::pair<int, CountryCode>> largest;
  int unplaced = 0;
  for (const auto& [code, lines] : counts.byCountry) {
    if (code == kNoCountry) {
      unplaced = lines;
    } else {
      largest.push_back({-lines, code});
    }
  }
  std::sort(largest.begin(), largest.end());
  std::string text = "proxysort: countries:";
  int more = 0;
  for (std::size_t i = 0; i < largest.size(); ++i) {
    if (i >= kCountriesShown) {
      more -= largest[i].first;
      continue;
    }
    text += (i > 0 ? ", " : " ") + std::to_string(-largest[i].first) + " " +
            countryText(largest[i].second);
  }
  if (more > 0) text += ", " + std::to_string(more) + " more";
  text += std::string(largest.empty() ? " " : ", ") + std::to_string(unplaced) +
          " placed nowhere";
  return text + "\n";
}

// The --verbose lines: every entry read is written or dropped, once.
std::string summaryOf(const Options& options,
                      const std::vector<std::uint64_t>& read,
                      const ListCounts& counts) {
  std::string text;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    text += entriesRead(labelOf(options.inputs[i], kStandardInput), read[i]);
  }
  text += "proxysort: written: ";
  for (std::size_t g = 0; g < options.groups.size(); ++g) {
    if (g > 0) text += ", ";
    text += std::to_string(counts.written[g]) + " on " +
            groupName(options.groups[g]);
  }
  text += "\nproxysort: dropped: " + std::to_string(counts.notAddress) +
          " not an address, " + std::to_string(counts.otherPort) +
          " on another port, " + std::to_string(counts.unreadable) +
          " with an unreadable address";
  if (!options.excludeFiles.empty()) {
    text += ", " + std::to_string(counts.leftOut.excluded) + " excluded";
  }
  if (!options.rules.addresses.countries.empty() ||
      !options.rules.addresses.notCountries.empty()) {
    text += ", " + std::to_string(counts.leftOut.otherCountry) +
            " left out by country";
  }
  if (options.rules.unique) {
    text += ", " + std::to_string(counts.repeated) + " repeated";
  }
  if (!options.check) return text + "\n" + countriesLine(options, counts);
  const CheckCounts& checked = counts.checked;
  text += ", " + std::to_string(checked.silentLines) + " not answering, " +
          std::to_string(checked.unreachableLines) +
          " unreachable from here, " + std::to_string(checked.fieldAbove255) +
          " with a field above 255, " + std::to_string(checked.notPublic) +
          " on private addresses, " + std::to_string(checked.nowhere) +
          " where no proxy can be";
  if (options.checkRules.first > 0) {
    text += ", " + std::to_string(checked.notTriedLines) +
            " not tried or cut off once enough answered";
  }
  if (options.checkRules.atLeast != Anonymity::kUnjudged) {
    text += ", " + std::to_string(checked.lessHiddenLines) +
            " less hidden than " +
            std::string(anonymityName(options.checkRules.atLeast));
  }
  text += "\nproxysort: checked: " + std::to_string(checked.tried) +
          " tried, " + std::to_string(checked.answered) + " answered; " +
          std::to_string(checked.refused) + " refused, " +
          std::to_string(checked.timedOut) + " timed out, " +
          std::to_string(checked.wrong) + " answered wrongly, " +
          (options.checkRules.hasUrl
               ? std::to_string(checked.otherPage) + " gave another page, "
               : "") +
          std::to_string(checked.password) + " asked for a password, " +
          std::to_string(checked.unreachable) + " unreachable from here\n";
  if (options.checkRules.judge) {
    const auto level = [&](Anonymity a) {
      return std::to_string(checked.byAnonymity[static_cast<int>(a)]) + " " +
             std::string(anonymityName(a));
    };
    text += "proxysort: anonymity: " + level(Anonymity::kElite) + ", " +
            level(Anonymity::kAnonymous) + ", " +
            level(Anonymity::kTransparent) + "\n";
  }
  text += countriesLine(options, counts);
  if (options.checkRules.kinds.size() == 1) return text;
  // The kinds found, in the order they are tried.
  const auto found = [&](CheckKind kind) {
    return std::to_string(checked.answeredAs[static_cast<int>(kind)]) + " " +
           std::string(checkKindName(kind));
  };
  return text + "proxysort: answered as: " + found(CheckKind::kHttp) + ", " +
         found(CheckKind::kSocks5) + ", " + found(CheckKind::kSocks4) + "\n";
}

// With --check and without --private: the lines left out untried for their
// private addresses, so that such a list never comes out empty in silence.
std::string privateHint(const Options& options, const ListCounts& counts) {
  const int left = counts.checked.notPublic;
  if (!options.check || left == 0) return "";
  return "proxysort: " + std::to_string(left) +
         (left == 1 ? " entry is" : " entries are") +
         " on a private address and not tried; --private tries " +
         (left == 1 ? "it" : "them") + "\n";
}

// Longest part of an entry that the hint quotes.
constexpr std::size_t kExampleBytes = 60;

// An entry as a message may quote it: cut short, and its control and
// non-ASCII bytes (which may not be text at all) shown as '?'.
std::string quotable(const std::string& entry) {
  std::string text = entry.substr(0, kExampleBytes);
  for (char& c : text) {
    if (c < ' ' || c > '~') c = '?';
  }
  return "'" + text + (entry.size() > kExampleBytes ? "...'" : "'");
}

// Without -l: the lines -l would add, and those it would leave out.
std::string lenientHint(const ListCounts& counts) {
  // Such a list -l reads as a whole, in ways the counts do not follow.
  if (!counts.lenientOtherFormat.empty()) {
    return "proxysort: the list holds lines written in another format, "
           "such as " +
           quotable(counts.lenientOtherFormat) + "; -l reads them\n";
  }
  if (counts.lenientAdded == 0) return "";
  const bool one = counts.lenientAdded == 1;
  std::string text = "proxysort: " + std::to_string(counts.lenientAdded) +
                     (one ? " entry holds" : " entries hold") +
                     " an address in another shape, such as " +
                     quotable(withoutPassword(counts.lenientExample)) +
                     "; -l reads " + (one ? "it" : "them");
  if (counts.lenientDropped > 0) {
    text += ", but leaves out " + std::to_string(counts.lenientDropped) +
            (counts.lenientDropped == 1 ? " that is" : " that are") +
            " written now";
  }
  return text + "\n";
}

Outcome run(const Options& options) {
  const PortTable ports(options.groups);
  if (!ports.ready()) {
    return {{Status::failure("no memory for the port groups", memoryRefused())},
            ""};
  }
  // The tables grow as they are filled. The records follow the text in its
  // memory, on huge pages: a small run touches one. Where each entry starts
  // takes small pages until it is large.
  AddressTables tables;
  if (Outcome bad = readAddressTables(options, &tables);
      !bad.problems.empty()) {
    return bad;
  }
  CheckRules checkRules = options.checkRules;
  if (options.check) drawSecrets(&checkRules);
  TableMemory text("the entries read", 0);
  TableMemory starts("the entries read", kLargeIndex);
  EntryTable table(text, starts);
  std::vector<std::uint64_t> read;
  // Without all its inputs the run stops, and the old list stays.
  if (auto problems = loadInputs(options, table, &read); !problems.empty()) {
    return {problems, ""};
  }
  const int lastSlot = endEntries(table);
  if (lastSlot < 0) return {{roomProblem(table, text, starts)}, ""};
  TextTail tail(table);
  TableMemory scratch("the proxies found", kLargeScratch);
  RecordTable records(tail, scratch);
  if (!records.reserve(lastSlot)) {
    return {
        {Status::failure("no memory for the addresses found", memoryRefused())},
        ""};
  }
  ListCounts counts;
  Outcome outcome;
  const Status written = writeOutput(options, checkRules, tables, ports, table,
                                     lastSlot, records, scratch, counts);
  if (!written.ok()) outcome.problems.push_back(written);
  if (written.ok()) {
    if (options.verbose) outcome.summary = summaryOf(options, read, counts);
    outcome.summary += lenientHint(counts);
    outcome.summary += privateHint(options, counts);
  }
  return outcome;
}

// Memory refused outside the tables (a name, a count) ends the run as a
// refused table does; the list's new file goes as run() unwinds.
Outcome runGuarded(const Options& options) {
  try {
    return run(options);
  } catch (const std::bad_alloc&) {
    return {{Status::failure("no memory for the run", memoryRefused())}, ""};
  }
}

// Shows `text`; when its stream refuses it, says so on standard error where
// that can be written, and returns false.
bool show(const std::string& text, Notice notice) {
  if (showText(text, notice)) return true;
  const Status refused = Status::failure(
      notice == Notice::kOutput ? kStandardOutput : kStandardError,
      lastSystemError());
  showText("proxysort: " + refused.message() + "\n", Notice::kFailure);
  return false;
}

// The whole tool, from the words after the program's name to the exit
// status; every message is shown here. A text asked for or reported that
// could not be shown is a failure.
int runTool(std::span<const std::string> args) {
  Options options;
  std::string message;
  if (const int status = readFlags(args, &options, &message); status >= 0) {
    const Notice notice =
        status == kExitSuccess ? Notice::kOutput : Notice::kFailure;
    return show(message, notice) || status != kExitSuccess ? status
                                                           : kExitFailure;
  }
  const Outcome outcome = runGuarded(options);
  std::string text;
  for (const Status& problem : outcome.problems) {
    text += "proxysort: " + problem.message() + "\n";
  }
  text += outcome.summary;
  const bool shown =
      text.empty() || show(text, outcome.problems.empty() ? Notice::kSummary
                                                          : Notice::kFailure);
  if (outcome.misuse) return kExitUsage;
  return outcome.problems.empty() && shown ? kExitSuccess : kExitFailure;
}

}  // namespace
}  // namespace proxysort

#ifdef _WIN32
// Built with -municode: the arguments arrive as UTF-16, so file names of any
// language survive.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(proxysort::narrowed(argv[i]));
  return proxysort::runTool(args);
}
#else
int main(int argc, char** argv) {
  return proxysort::runTool(std::vector<std::string>(argv + 1, argv + argc));
}
#endif

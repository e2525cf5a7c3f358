#include "fuzz/check_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/proxy_list.h"
#include "base/proxy_checker.h"
#include "check/http_reply.h"
#include "check/judge_page.h"
#include "check/probe.h"
#include "filter/exclude_list.h"
#include "filter/range_table.h"
#include "intake/loader.h"
#include "intake/text_decoder.h"
#include "output/list_format.h"
#include "testing/memory_stream.h"
#include "testing/owned_table.h"

namespace proxysort {

namespace {

// Reserved once: a fuzzer calls this hundreds of thousands of times.
EntryTable& entryTable() {
  static EntryTable* table = new OwnedEntryTable;
  return *table;
}

RecordTable& recordTable() {
  static RecordTable* table = new OwnedRecordTable;
  return *table;
}

// How a run is told to go: its groups and its rules.
struct RunChoice {
  std::vector<PortGroup> groups{kDefaultGroups.begin(), kDefaultGroups.end()};
  ListRules rules;
  RangeTable excluded;  // -x, when rules.addresses.excluded points here
};

// An input that starts with the byte 0x01, which no list holds, chooses its
// run in the bytes after it: a byte whose bit 0 asks for each line once,
// whose bits 1 to 3 give the number of groups less one and whose bit 4 asks
// for the lenient rule, then three bytes a group: the port, high byte
// first, and a byte whose bit 0 makes it PORT*.
// Port 0 and repeated ports are passed over; no group left means the usual.
// With bit 5, the bytes after the groups up to a zero byte are -x lines (up
// to the first that is neither an address nor a range).
// Returns the rest of the input, the list.
std::string_view drawChoice(std::string_view input, RunChoice* choice) {
  if (input.size() < 2 || input[0] != '\x01') return input;
  const unsigned flags = static_cast<unsigned char>(input[1]);
  input.remove_prefix(2);
  choice->rules.unique = (flags & 1) != 0;
  choice->rules.lenient = (flags & 16) != 0;
  std::vector<PortGroup> groups;
  for (unsigned n = (flags >> 1 & 7) + 1; n > 0 && input.size() >= 3; --n) {
    const auto byte = [&](int i) {
      return static_cast<unsigned char>(input[i]);
    };
    const std::uint16_t port =
        static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
    const bool repeated =
        std::any_of(groups.begin(), groups.end(),
                    [&](const PortGroup& g) { return g.port == port; });
    if (port != 0 && !repeated) groups.push_back({port, (byte(2) & 1) != 0});
    input.remove_prefix(3);
  }
  if (!groups.empty()) choice->groups = groups;
  if ((flags & 32) != 0) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    std::string ignored;
    readExcludeList(input.substr(0, end), &choice->excluded, &ignored);
    choice->excluded.seal();
    choice->rules.addresses.excluded = &choice->excluded;
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  return input;
}

std::string sortList(std::string_view input, const PortTable& ports,
                     const ListRules& rules, ListCounts* counts = nullptr) {
  StringSource in{std::string(input)};
  const int lastSlot = loadEntries(in, entryTable());
  recordTable().reserve(lastSlot);
  StringSink out;
  ListCounts ignored;
  // A sink in memory never refuses a line.
  writeProxyList(entryTable(), lastSlot, ports, rules, recordTable(), out,
                 counts != nullptr ? counts : &ignored);
  return out.str();
}

struct Line {
  std::array<std::int64_t, 4> address;
  int group;  // index into the run's groups
};

// Reads a decimal field without leading zeros; advances `text`.
bool readField(std::string_view& text, std::int64_t& value) {
  std::size_t n = 0;
  value = 0;
  while (n < text.size() && n < 11 && text[n] >= '0' && text[n] <= '9') {
    value = value * 10 + (text[n++] - '0');
  }
  if (n == 0 || (n > 1 && text[0] == '0') || value > INT32_MAX) return false;
  text.remove_prefix(n);
  return true;
}

bool parseLine(std::string_view text, const std::vector<PortGroup>& groups,
               Line& line) {
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (text.empty() || text[0] != '.') return false;
      text.remove_prefix(1);
    }
    if (!readField(text, line.address[i])) return false;
  }
  if (text.size() < 3 || text[0] != ':' || !text.ends_with("\r\n")) {
    return false;
  }
  const std::string_view port = text.substr(1, text.size() - 3);
  for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
    if (port == std::to_string(groups[g].port)) {
      line.group = g;
      return true;
    }
  }
  return false;
}

// Checks the shape and order of every line, and with each line once that no
// line follows its equal.
std::string checkLines(const std::string& output, const RunChoice& choice) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos) return "last line has no line end";
    Line line;
    const std::string_view text(output.data() + start, end + 1 - start);
    if (!parseLine(text, choice.groups, line)) {
      return "bad line: " + std::string(text);
    }
    if (choice.rules.addresses.excluded != nullptr &&
        std::all_of(line.address.begin(), line.address.end(),
                    [](std::int64_t f) { return f >= 0 && f <= 255; })) {
      std::uint32_t address = 0;
      for (const std::int64_t f : line.address) {
        address = address << 8 | static_cast<std::uint32_t>(f);
      }
      if (choice.excluded.markOf(address) != 0) {
        return "excluded address written: " + std::string(text);
      }
    }
    if (choice.rules.lenient &&
        std::any_of(line.address.begin(), line.address.end(),
                    [](std::int64_t field) { return field > 255; })) {
      return "lenient field above 255 at: " + std::string(text);
    }
    if (!lines.empty()) {
      const Line& last = lines.back();
      if (line.group < last.group) return "groups out of order";
      if (line.group == last.group && line.address > last.address) {
        return "addresses out of order at: " + std::string(text);
      }
      if (choice.rules.unique && line.group == last.group &&
          line.address == last.address) {
        return "line repeated: " + std::string(text);
      }
    }
    lines.push_back(line);
    start = end + 1;
  }
  return "";
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

std::vector<std::string_view> splitTokens(std::string_view input) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < input.size()) {
    if (isSpace(input[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < input.size() && !isSpace(input[j])) ++j;
    tokens.push_back(input.substr(i, j - i));
    i = j;
  }
  return tokens;
}

// Whether -l may read `token` as part of a list written in another format
// with the tokens around it: a csv header, a json object or member, a kind
// word (any case), as the tool writes them.
bool startsWrittenList(std::string_view token) {
  if (token.starts_with("address,port")) return true;
  if ((token.starts_with("{") || token.starts_with("\"")) &&
      token.find("\"address\":\"") != std::string_view::npos) {
    return true;
  }
  std::string low(token);
  for (char& c : low) c = static_cast<char>(std::tolower(c));
  return low == "http" || low == "socks4" || low == "socks4a" ||
         low == "socks5" || low == "socks5h";
}

// The text the tokens are read from: the input after its mark, if any.
std::string decoded(std::string_view input) {
  StringSource in{std::string(input)};
  TextDecoder decoder(in);
  std::string text;
  std::array<char, 4096> buffer;
  for (std::size_t got; (got = decoder.read(buffer.data(), buffer.size()));) {
    text.append(buffer.data(), got);
  }
  return text;
}

// Whether the list written comes back unchanged when read with the same
// groups. It does unless a PORT group follows a PORT* group whose digits
// begin its port: 80 took "080", but "80" goes to an 8* before it.
bool writesItsOwnInput(const std::vector<PortGroup>& groups) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::string port = std::to_string(groups[g].port);
    for (std::size_t h = 0; h < g; ++h) {
      const std::string earlier = std::to_string(groups[h].port);
      if (groups[h].anyEnding && port.starts_with(earlier)) return false;
    }
  }
  return true;
}

// `lines` with each run of equal lines cut to one.
std::string withoutRepeats(const std::string& lines) {
  std::string kept;
  std::string_view last;
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size()) + 1;
    const std::string_view line(lines.data() + start, end - start);
    if (line != last) kept.append(line);
    last = line;
    start = end;
  }
  return kept;
}

// The lines of `list`, each with how many times it is there.
std::map<std::string, int> linesOf(const std::string& list) {
  std::map<std::string, int> lines;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find('\n', start) + 1;
    ++lines[list.substr(start, end - start)];
    start = end;
  }
  return lines;
}

// How many lines of `some` are not in `other`, copies counted.
int surplus(const std::map<std::string, int>& some,
            const std::map<std::string, int>& other) {
  int count = 0;
  for (const auto& [line, copies] : some) {
    const auto found = other.find(line);
    const int theirs = found == other.end() ? 0 : found->second;
    if (copies > theirs) count += copies - theirs;
  }
  return count;
}

// The hint must count exactly the lines by which the run with the lenient
// rule differs, either way.
std::string checkHint(std::string_view input, const std::string& output,
                      const PortTable& ports, const RunChoice& choice,
                      const ListCounts& counts) {
  // No hint is counted where -x leaves entries out, nor where the list
  // holds a list written in another format, which -l reads as a whole
  // (fuzz/regressions/hint-and-a-csv-header.txt); the tool must have
  // spotted every such list, or the count below tells.
  if (choice.rules.lenient || choice.rules.addresses.any() ||
      !counts.lenientOtherFormat.empty()) {
    return "";
  }
  ListRules lenient = choice.rules;
  lenient.lenient = true;
  const auto usual = linesOf(output);
  const auto other = linesOf(sortList(input, ports, lenient));
  const int added = surplus(other, usual);
  const int dropped = surplus(usual, other);
  // What -l leaves out is counted only where it adds a line too.
  if (added == counts.lenientAdded &&
      (added == 0 || dropped == counts.lenientDropped)) {
    return "";
  }
  return "hint counts " + std::to_string(counts.lenientAdded) + " and " +
         std::to_string(counts.lenientDropped) + ", -l adds " +
         std::to_string(added) + " and leaves out " + std::to_string(dropped);
}

// The plain line "a.b.c.d:port" (without CR LF) in `format`, as its
// description reads, built apart from the writer.
std::string inFormat(std::string_view line, ListFormat format) {
  const std::size_t colon = line.rfind(':');
  const std::string address(line.substr(0, colon));
  const std::string port(line.substr(colon + 1));
  switch (format) {
    case ListFormat::kPlain:
      break;
    case ListFormat::kUrl:
      return "http://" + address + ":" + port;
    case ListFormat::kProxychains:
      return "http " + address + " " + port;
    case ListFormat::kCsv:
      return address + "," + port;
    case ListFormat::kJson:
    case ListFormat::kJsonLines:
      return "{\"address\":\"" + address + "\",\"port\":" + port + "}";
  }
  return std::string(line);
}

// The plain list in `format`, every line built apart from the writer; a
// json array's lines but its last end in a comma, and "]" closes it.
std::string listInFormat(const std::string& plain, ListFormat format) {
  const bool array = format == ListFormat::kJson;
  if (array && plain.empty()) return "[]\r\n";
  std::string expected = array ? "[\r\n" : std::string(headerOf(format));
  for (std::size_t start = 0; start < plain.size();) {
    const std::size_t end = plain.find("\r\n", start);
    expected += inFormat(plain.substr(start, end - start), format);
    if (array && end + 2 < plain.size()) expected += ",";
    expected += "\r\n";
    start = end + 2;
  }
  return array ? expected + "]\r\n" : expected;
}

// One format, drawn from the input's length, against the plain list: the
// same lines in the same order, each in its shape, after its header.
std::string checkFormat(std::string_view input, const std::string& plain,
                        const PortTable& ports, const RunChoice& choice) {
  constexpr ListFormat kFormats[] = {ListFormat::kUrl, ListFormat::kProxychains,
                                     ListFormat::kCsv, ListFormat::kJson,
                                     ListFormat::kJsonLines};
  ListRules rules = choice.rules;
  rules.format = kFormats[input.size() % std::size(kFormats)];
  if (choice.rules.lenient) {
    // Under -l a line may also say the kind and credentials its entry
    // names; read back by -l, it must give the plain list, where the groups
    // give back their own output at all.
    if (!writesItsOwnInput(choice.groups)) return "";
    const std::string written = sortList(input, ports, rules);
    ListRules plainRules = choice.rules;
    if (sortList(written, ports, plainRules) == plain) return "";
    return "format " + std::to_string(static_cast<int>(rules.format)) +
           " read back by -l is not the plain list";
  }
  if (sortList(input, ports, rules) == listInFormat(plain, rules.format)) {
    return "";
  }
  return "format " + std::to_string(static_cast<int>(rules.format)) +
         " is not the plain list in its shape";
}

// Whether the pretend network below lets a proxy answer: about two in three
// do, which ones depending on the input's length too.
bool answers(const ProxyTarget& target, std::size_t salt) {
  return (target.address * 31u + target.port + salt) % 3 != 0;
}

// The kind a proxy of the pretend network answers in: one of the three,
// by its address and port, apart from whether it answers.
CheckKind kindAt(const ProxyTarget& target, std::size_t salt) {
  return static_cast<CheckKind>((target.address + target.port * 7u + salt) %
                                kCheckKinds);
}

// Answers by answers(), in the kind kindAt() says, and notes a proxy asked
// twice.
class PretendNetwork : public ProxyChecker {
 public:
  explicit PretendNetwork(std::size_t salt) : salt_(salt) {}

  bool check(std::span<const ProxyTarget> targets,
             std::span<ProxyResult> results) override {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // Entries that name other kinds or credentials are other proxies.
      askedTwice |=
          !asked_.insert({targets[i].address, targets[i].port, targets[i].way})
               .second;
      results[i] = {
          answers(targets[i], salt_) ? Verdict::kAnswered : Verdict::kTimedOut,
          0, kindAt(targets[i], salt_)};
    }
    return true;
  }

  bool askedTwice = false;

 private:
  std::size_t salt_;
  std::set<std::tuple<std::uint32_t, std::uint16_t, const TryWay*>> asked_;
};

// The proxy of a plain line, or false for one with a field above 255.
bool targetOfLine(std::string_view line, ProxyTarget* target) {
  const std::size_t colon = line.rfind(':');
  std::uint32_t address = 0;
  std::size_t start = 0;
  for (int field = 0; field < 4; ++field) {
    const std::size_t end = field < 3 ? line.find('.', start) : colon;
    const std::string_view digits = line.substr(start, end - start);
    if (digits.size() > 3) return false;
    unsigned value = 0;
    for (const char c : digits)
      value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return false;
    address = address << 8 | value;
    start = end + 1;
  }
  unsigned port = 0;
  for (const char c : line.substr(colon + 1)) {
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  *target = {address, static_cast<std::uint16_t>(port)};
  return true;
}

// Whether a proxy at `address` is tried: never in "this network",
// multicast or the reserved block; in the private, shared, loopback,
// link-local, documentation, benchmarking and 6to4 relay blocks only when
// asked. Said apart from the tool's own table, by the fields.
bool triedAt(std::uint32_t address, bool tryPrivate) {
  const unsigned a = address >> 24, b = address >> 16 & 255,
                 c = address >> 8 & 255;
  if (a == 0 || a >= 224) return false;
  const bool special =
      a == 10 || a == 127 || (a == 100 && b >= 64 && b < 128) ||
      (a == 169 && b == 254) || (a == 172 && b >= 16 && b < 32) ||
      (a == 192 && b == 0 && (c == 0 || c == 2)) ||
      (a == 192 && b == 88 && c == 99) || (a == 192 && b == 168) ||
      (a == 198 && (b == 18 || b == 19)) || (a == 198 && b == 51 && c == 100) ||
      (a == 203 && b == 0 && c == 113);
  return tryPrivate || !special;
}

// Trying the proxies on a pretend network: the plain list without the
// lines of proxies that do not answer or cannot be contacted or are not to
// be tried (private ones, by the input's length), each proxy asked once.
std::string checkTried(std::string_view input, const std::string& plain,
                       const PortTable& ports, const RunChoice& choice) {
  PretendNetwork network(input.size());
  ListRules rules = choice.rules;
  rules.checker = &network;
  rules.tryPrivate = input.size() % 2 == 0;
  // Every kind tried, by the input's length: url lines, each with its kind.
  // Not under -l, whose url lines may also say credentials.
  rules.kindPerLine = input.size() % 3 == 0 && !rules.lenient;
  if (rules.kindPerLine) rules.format = ListFormat::kUrl;
  std::string expected;
  for (std::size_t start = 0; start < plain.size();) {
    const std::size_t end = plain.find("\r\n", start) + 2;
    const std::string_view line(plain.data() + start, end - start - 2);
    ProxyTarget target{};
    if (targetOfLine(line, &target) &&
        triedAt(target.address, rules.tryPrivate) &&
        answers(target, input.size())) {
      if (rules.kindPerLine) {
        expected.append(checkKindName(kindAt(target, input.size())))
            .append("://");
      }
      expected.append(plain, start, end - start);
    }
    start = end;
  }
  if (sortList(input, ports, rules) != expected) {
    return "trying the proxies kept other lines";
  }
  return network.askedTwice ? "a proxy was tried twice" : "";
}

// The probes that judge one reply: fed at once or a byte at a time, the
// same bytes get the same verdict.
std::string checkProbes(std::string_view input) {
  const std::string_view reply = input.substr(0, 64);
  for (const CheckKind kind :
       {CheckKind::kHttp, CheckKind::kSocks4, CheckKind::kSocks5}) {
    CheckRules rules;
    if (input.size() % 3 == 0) readCheckKind("any", &rules);
    const ProbeScript script(rules, kind);
    std::string_view next;
    Probe whole(script);
    const Probe::Step atOnce = whole.receive(reply, &next);
    Probe pieces(script);
    Probe::Step step = Probe::Step::kMore;
    for (std::size_t i = 0; i < reply.size() && step == Probe::Step::kMore;
         ++i) {
      step = pieces.receive(reply.substr(i, 1), &next);
    }
    if (step != atOnce) return "a reply judged otherwise in pieces";
    if (whole.spokeItsKind() != pieces.spokeItsKind()) {
      return "a reply's kind known otherwise in pieces";
    }
  }
  return "";
}

// An HTTP reply, from the input's first "HTTP/" on: read whole or a byte
// at a time, the same state, status, fields and body, before and after the
// peer closes. The body's limit comes from the input's length.
std::string checkHttpReply(std::string_view input) {
  const std::string_view reply =
      input.substr(std::min(input.find("HTTP/"), input.size()));
  const std::size_t maxBody = input.size() % 512;
  HttpReply whole(maxBody);
  const HttpReply::State atOnce = whole.feed(reply);
  HttpReply pieces(maxBody);
  HttpReply::State state = HttpReply::State::kMore;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    state = pieces.feed(reply.substr(i, 1));
  }
  if (state != atOnce || whole.finish() != pieces.finish()) {
    return "an HTTP reply read otherwise in pieces";
  }
  if (whole.status() != pieces.status() || whole.body() != pieces.body() ||
      whole.headers() != pieces.headers()) {
    return "an HTTP reply's parts read otherwise in pieces";
  }
  return whole.body().size() <= maxBody ? "" : "an HTTP body past its limit";
}

// A judge page: the origin read from it, where there is one, is an address
// the page shows as its own, so a proxy that passes it on is transparent.
std::string checkJudgePage(std::string_view input) {
  const std::string origin = originOf(input);
  if (origin.empty()) return "";
  if (!showsAddress(input, origin)) return "a judge's origin not shown";
  return anonymityOf(input, origin) == Anonymity::kTransparent
             ? ""
             : "a judge page showing the own address is not transparent";
}

}  // namespace

std::string checkProxyList(std::string_view input) {
  RunChoice choice;
  input = drawChoice(input, &choice);
  // Built once: the table is 256 KiB, and each check sorts up to four lists.
  const PortTable ports(choice.groups);
  ListCounts counts;
  const std::string output = sortList(input, ports, choice.rules, &counts);
  if (std::string broken = checkLines(output, choice); !broken.empty()) {
    return broken;
  }
  if (writesItsOwnInput(choice.groups) &&
      sortList(output, ports, choice.rules) != output) {
    return "own output does not come back";
  }
  if (std::string broken = checkHint(input, output, ports, choice, counts);
      !broken.empty()) {
    return broken;
  }
  if (std::string broken = checkFormat(input, output, ports, choice);
      !broken.empty()) {
    return broken;
  }
  if (std::string broken = checkTried(input, output, ports, choice);
      !broken.empty()) {
    return broken;
  }
  if (std::string broken = checkProbes(input); !broken.empty()) return broken;
  if (std::string broken = checkHttpReply(input); !broken.empty()) {
    return broken;
  }
  if (std::string broken = checkJudgePage(input); !broken.empty()) {
    return broken;
  }
  if (choice.rules.unique) {
    ListRules all = choice.rules;
    all.unique = false;
    if (withoutRepeats(sortList(input, ports, all)) != output) {
      return "each line once is not the list without its repeats";
    }
  }

  const std::string text = decoded(input);
  if (text.find('\x1a') != std::string::npos) return "";
  std::vector<std::string_view> tokens = splitTokens(text);

  // Under -l, a csv header, json objects and proxychains words are read
  // with the entries after them: their order counts.
  if (choice.rules.lenient &&
      std::any_of(tokens.begin(), tokens.end(), startsWrittenList)) {
    return "";
  }
  std::reverse(tokens.begin(), tokens.end());
  // Behind a UTF-8 mark, which is skipped, the text is read as it stands,
  // whatever its first token begins with.
  std::string reversed = "\xEF\xBB\xBF";
  for (std::string_view token : tokens) {
    reversed.append(token);
    reversed += '\n';
  }
  if (sortList(reversed, ports, choice.rules) != output) {
    return "reversed tokens give other list";
  }
  return "";
}

}  // namespace proxysort

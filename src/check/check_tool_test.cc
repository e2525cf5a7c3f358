// Trying proxies end to end: the tool (or the Windows tool under Wine)
// against proxies the tests serve on loopback, and against real ones.
// Every address in every list here is in 127.0.0.0/8.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "testing/named_row.h"
#include "testing/pretend_farm.h"
#include "testing/pretend_proxies.h"
#include "testing/tool_test.h"

namespace proxysort {
namespace {

using B = Behaviour;

// The behaviours that stand in a list as proxies, in the order they are
// given addresses 127.77.1.1 and up.
const std::vector<Behaviour> kProxies = {
    B::kHttp,           B::kHttpForbids,     B::kSilent,
    B::kNeverAccepts,   B::kCloses,          B::kSsh,
    B::kLate,           B::kTrickles,        B::kSocks5,
    B::kSocks4,         B::kNoListener,      B::kHttpPassword,
    B::kSocks5Password, B::kSocks5NoMethod,  B::kSocks4Slow,
    B::kSocks4ToNul,    B::kSocks5FirstOnly, B::kSocks4NotSocks5,
    B::kSocks5NotHttp};

constexpr const char* kWebAddress = "127.77.9.9";
// A server that answers a TLS hello, for https URLs.
constexpr const char* kTlsAddress = "127.77.9.8";
// The other servers a proxy may be asked to reach, by the name that stands
// for each in a row's arguments.
const std::vector<std::tuple<const char*, const char*, Behaviour>> kPages = {
    {"{changing}", "127.77.9.7", Behaviour::kWebChanging},
    {"{chunked}", "127.77.9.6", Behaviour::kWebChunked},
    {"{alert}", "127.77.9.5", Behaviour::kTlsAlert},
    {"{judge}", "127.77.9.4", Behaviour::kJudgeLines},
    {"{json}", "127.77.9.3", Behaviour::kJudgeJson},
    {"{close}", "127.77.9.2", Behaviour::kWebUntilClose},
};

std::string proxyAddress(std::size_t i) {
  return "127.77.1." + std::to_string(i + 1);
}

class CheckToolTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    port_ = PretendProxies::freePort();
    ASSERT_GE(servers_.add(kWebAddress, port_, B::kWeb), 0);
    ASSERT_GE(servers_.add(kTlsAddress, port_, B::kTls), 0);
    for (const auto& [name, address, behaviour] : kPages) {
      ASSERT_GE(servers_.add(address, port_, behaviour), 0) << name;
    }
  }
  void TearDown() override {
    servers_.stop();
    ToolTest::TearDown();
  }

  std::string entry(const std::string& address) const {
    return address + ":" + std::to_string(port_) + "\r\n";
  }
  std::string web() const {
    return std::string(kWebAddress) + ":" + std::to_string(port_);
  }
  // The address of proxy i of a row's own list: 127.77.8.1 and up.
  static std::string rowProxy(std::size_t i) {
    return "127.77.8." + std::to_string(i + 1);
  }
  // Serves `proxies` at rowProxy(0) and up; the list that names them, in
  // that order. An address that cannot be had is a failure of the test.
  std::string serveRowProxies(const std::vector<Behaviour>& proxies) {
    std::string list;
    for (std::size_t i = 0; i < proxies.size(); ++i) {
      if (servers_.add(rowProxy(i), port_, proxies[i]) < 0) {
        ADD_FAILURE() << "cannot serve " << rowProxy(i);
      }
      list += entry(rowProxy(i));
    }
    return list;
  }
  // `arguments` with {web}, {tls} and kPages' names standing for those
  // servers.
  std::string withServers(std::string arguments) const {
    std::vector<std::pair<std::string, std::string>> names = {
        {"{web}", web()},
        {"{tls}", std::string(kTlsAddress) + ":" + std::to_string(port_)}};
    for (const auto& [name, address, behaviour] : kPages) {
      names.push_back(
          {name, std::string(address) + ":" + std::to_string(port_)});
    }
    for (const auto& [name, server] : names) {
      for (std::size_t at; (at = arguments.find(name)) != std::string::npos;) {
        arguments.replace(at, name.size(), server);
      }
    }
    return arguments;
  }
  // The options every run here takes: the pretend proxies' port as the one
  // group, a short timeout, and their loopback addresses tried.
  std::string checkOptions() const {
    return "-p " + std::to_string(port_) + " -t " +
           std::to_string(kPretendTimeout.count() / 1000.0) + " --private ";
  }

  std::uint16_t port_ = 0;
  PretendProxies servers_;
};

struct KindCase : NamedRow {
  const char* arguments;     // "{web}" stands for the web server
  std::set<Behaviour> kept;  // the proxies that answer
};

class CheckKindTest : public CheckToolTest,
                      public ::testing::WithParamInterface<KindCase> {};

// Every behaviour in one list, tried in one run: the list holds exactly the
// proxies that answer, highest address first.
TEST_P(CheckKindTest, KeepsExactlyTheProxiesThatAnswer) {
  const KindCase& row = GetParam();
  std::string list;
  std::string expected;
  for (std::size_t i = 0; i < kProxies.size(); ++i) {
    ASSERT_GE(servers_.add(proxyAddress(i), port_, kProxies[i]), 0);
    list += entry(proxyAddress(i));
  }
  for (std::size_t i = kProxies.size(); i-- > 0;) {
    if (row.kept.count(kProxies[i]) > 0) expected += entry(proxyAddress(i));
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  const std::string arguments = withServers(row.arguments);
  EXPECT_EQ(run(checkOptions() + arguments + " list.txt -o -"), 0) << stderr_;
  EXPECT_EQ(stdout_, expected);
  EXPECT_EQ(stderr_, "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CheckKindTest,
    ::testing::Values(
        KindCase{{"HttpAnyStatus"},
                 "-c",
                 {B::kHttp, B::kHttpForbids, B::kSocks5NotHttp}},
        KindCase{{"HttpNamedKind"},
                 "--check=http",
                 {B::kHttp, B::kHttpForbids, B::kSocks5NotHttp}},
        KindCase{{"HttpUrl"}, "--check-url=http://{web}/ok", {B::kHttp}},
        KindCase{{"HttpUrlMissing"},
                 "--expect=ok --check-url=http://{web}/missing",
                 {}},
        KindCase{{"HttpsTunnel"}, "--check-url=https://{tls}", {B::kHttp}},
        KindCase{{"Socks5"},
                 "-c socks5",
                 {B::kSocks5, B::kSocks5FirstOnly, B::kSocks5NotHttp}},
        KindCase{{"Socks5Url"},
                 "-c socks5 --check-url=http://{web}/ok",
                 {B::kSocks5, B::kSocks5FirstOnly, B::kSocks5NotHttp}},
        KindCase{{"Socks5UrlMissing"},
                 "-c socks5 --expect=ok --check-url=http://{web}/missing",
                 {}},
        KindCase{{"Socks5Tunnel"},
                 "-c socks5 --check-url=https://{tls}",
                 {B::kSocks5, B::kSocks5FirstOnly, B::kSocks5NotHttp}},
        KindCase{
            {"Socks4"},
            "-c socks4",
            {B::kSocks4, B::kSocks4Slow, B::kSocks4ToNul, B::kSocks4NotSocks5}},
        KindCase{
            {"Socks4Url"},
            "--check=socks4 --check-url=http://{web}/ok",
            {B::kSocks4, B::kSocks4Slow, B::kSocks4ToNul, B::kSocks4NotSocks5}},
        KindCase{{"Socks4UrlMissing"},
                 "-c socks4 --expect=ok --check-url=http://{web}/missing",
                 {}},
        KindCase{{"Socks4UrlUnreachable"},
                 "-c socks4 --expect=ok --check-url=http://127.77.9.10:9/ok",
                 {}}),
    RowName());

// What trying every kind makes of one behaviour: the kind it is kept as
// ("" not kept) and the connections it costs.
struct AnyKindProxy {
  const char* kind;
  int connections;
};

struct AnyKindCase : NamedRow {
  const char* arguments;  // "{web}" stands for the web server
  std::map<Behaviour, AnyKindProxy> proxies;
};

class CheckAnyKindTest : public CheckToolTest,
                         public ::testing::WithParamInterface<AnyKindCase> {};

// Every behaviour in one list, tried in every kind: each proxy kept with
// the kind it answered in, as trying that kind alone keeps it, at a cost of
// one connection a kind once it takes the first, and none more where it
// never does.
TEST_P(CheckAnyKindTest, KeepsEachProxyWithItsKind) {
  const AnyKindCase& row = GetParam();
  std::string list;
  std::string expected;
  std::vector<int> index;
  for (std::size_t i = 0; i < kProxies.size(); ++i) {
    index.push_back(servers_.add(proxyAddress(i), port_, kProxies[i]));
    ASSERT_GE(index.back(), 0);
    list += entry(proxyAddress(i));
  }
  for (std::size_t i = kProxies.size(); i-- > 0;) {
    const char* kind = row.proxies.at(kProxies[i]).kind;
    if (*kind != '\0') {
      expected += std::string(kind) + "://" + proxyAddress(i) + ":" +
                  std::to_string(port_) + "\r\n";
    }
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  const std::string arguments = withServers(row.arguments);
  EXPECT_EQ(run(checkOptions() + arguments + " -f url list.txt -o -"), 0)
      << stderr_;
  EXPECT_EQ(stdout_, expected);
  EXPECT_EQ(stderr_, "");
  servers_.stop();
  for (std::size_t i = 0; i < kProxies.size(); ++i) {
    EXPECT_EQ(servers_.connections(index[i]),
              row.proxies.at(kProxies[i]).connections)
        << "the proxy at " << proxyAddress(i);
  }
}

// What every row shares: the proxies that never get as far as a reply, and
// those whose first reply is of their kind whatever the URL.
std::map<Behaviour, AnyKindProxy> anyKindProxies(
    std::map<Behaviour, AnyKindProxy> differing) {
  std::map<Behaviour, AnyKindProxy> proxies = {
      {B::kSilent, {"", 3}},         {B::kNeverAccepts, {"", 0}},
      {B::kCloses, {"", 3}},         {B::kSsh, {"", 3}},
      {B::kLate, {"", 3}},           {B::kTrickles, {"", 3}},
      {B::kNoListener, {"", 0}},     {B::kHttpPassword, {"", 3}},
      {B::kSocks5Password, {"", 3}}, {B::kSocks5NoMethod, {"", 3}}};
  for (const auto& [behaviour, proxy] : differing) proxies[behaviour] = proxy;
  return proxies;
}

INSTANTIATE_TEST_SUITE_P(
    AnyKind, CheckAnyKindTest,
    ::testing::Values(
        AnyKindCase{{"WithoutUrl"},
                    "-c any",
                    anyKindProxies({{B::kHttp, {"http", 3}},
                                    {B::kHttpForbids, {"http", 3}},
                                    {B::kSocks5, {"socks5", 3}},
                                    {B::kSocks4, {"socks4", 3}},
                                    {B::kSocks4Slow, {"socks4", 3}},
                                    {B::kSocks4ToNul, {"socks4", 3}},
                                    {B::kSocks5FirstOnly, {"socks5", 3}},
                                    {B::kSocks4NotSocks5, {"socks4", 3}},
                                    {B::kSocks5NotHttp, {"http", 3}}})},
        AnyKindCase{{"HttpUrl"},
                    "--check=any --check-url=http://{web}/ok",
                    anyKindProxies({{B::kHttp, {"http", 3}},
                                    {B::kHttpForbids, {"", 3}},
                                    {B::kSocks5, {"socks5", 3}},
                                    {B::kSocks4, {"socks4", 3}},
                                    {B::kSocks4Slow, {"socks4", 3}},
                                    {B::kSocks4ToNul, {"socks4", 3}},
                                    {B::kSocks5FirstOnly, {"socks5", 3}},
                                    {B::kSocks4NotSocks5, {"socks4", 3}},
                                    {B::kSocks5NotHttp, {"socks5", 3}}})},
        AnyKindCase{{"HttpUrlMissing"},
                    "-c any --expect=ok --check-url=http://{web}/missing",
                    anyKindProxies({{B::kHttp, {"", 3}},
                                    {B::kHttpForbids, {"", 3}},
                                    {B::kSocks5, {"", 3}},
                                    {B::kSocks4, {"", 3}},
                                    {B::kSocks4Slow, {"", 3}},
                                    {B::kSocks4ToNul, {"", 3}},
                                    {B::kSocks5FirstOnly, {"", 3}},
                                    {B::kSocks4NotSocks5, {"", 3}},
                                    {B::kSocks5NotHttp, {"", 3}}})},
        AnyKindCase{{"HttpsTunnel"},
                    "--check-url=https://{tls} -c any",
                    anyKindProxies({{B::kHttp, {"http", 3}},
                                    {B::kHttpForbids, {"", 3}},
                                    {B::kSocks5, {"socks5", 3}},
                                    {B::kSocks4, {"socks4", 3}},
                                    {B::kSocks4Slow, {"socks4", 3}},
                                    {B::kSocks4ToNul, {"socks4", 3}},
                                    {B::kSocks5FirstOnly, {"socks5", 3}},
                                    {B::kSocks4NotSocks5, {"socks4", 3}},
                                    {B::kSocks5NotHttp, {"socks5", 3}}})}),
    RowName());

struct FormatCase : NamedRow {
  const char* arguments;
  Behaviour proxy;
  const char* format;
  const char* lines;  // "{a}" the proxy's address, "{p}" its port, "*" ms
};

class CheckFormatTest : public CheckToolTest,
                        public ::testing::WithParamInterface<FormatCase> {};

// Each format after trying: the kind names the scheme, and csv and json
// carry the time the proxy took, whole milliseconds within the timeout.
TEST_P(CheckFormatTest, WritesTheKindAndTheTime) {
  const FormatCase& row = GetParam();
  ASSERT_GE(servers_.add("127.77.7.1", port_, row.proxy), 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.7.1") + entry("127.77.7.2"));
  EXPECT_EQ(run(checkOptions() + row.arguments + " -f " + row.format +
                " list.txt -o -"),
            0)
      << stderr_;
  std::string pattern = row.lines;
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"{a}", "127.77.7.1"},
        {"{p}", std::to_string(port_)}}) {
    for (std::size_t at; (at = pattern.find(name)) != std::string::npos;) {
      pattern.replace(at, name.size(), value);
    }
  }
  EXPECT_TRUE(matches(stdout_, pattern)) << stdout_;
  if (const std::size_t star = pattern.find('*'); star != std::string::npos) {
    const std::string ms = stdout_.substr(
        star, stdout_.find_first_not_of("0123456789", star) - star);
    ASSERT_FALSE(ms.empty()) << stdout_;
    EXPECT_LE(std::stoi(ms), kPretendTimeout.count()) << stdout_;
  }
}

// Each proxy's own time, from its own connection: tried one at a time, in
// increasing order of address, a slow proxy, then a silent one the whole
// timeout, then a quick one, whose time owes nothing to the two before it;
// written highest first, each line with its own time.
TEST_F(CheckToolTest, EachLineCarriesItsOwnTime) {
  ASSERT_GE(servers_.add("127.77.7.1", port_, B::kSlow), 0);
  ASSERT_GE(servers_.add("127.77.7.2", port_, B::kSilent), 0);
  ASSERT_GE(servers_.add("127.77.7.3", port_, B::kHttp), 0);
  servers_.start();
  writeFile(work_ / "list.txt",
            entry("127.77.7.1") + entry("127.77.7.2") + entry("127.77.7.3"));
  ASSERT_EQ(run(checkOptions() + "-c -j 1 -f csv list.txt -o -"), 0) << stderr_;
  const std::string quick = "127.77.7.3," + std::to_string(port_) + ",";
  const std::string slow = "127.77.7.1," + std::to_string(port_) + ",";
  ASSERT_TRUE(matches(stdout_,
                      "address,port,ms\r\n" + quick + "*\r\n" + slow + "*\r\n"))
      << stdout_;
  const int quickMs =
      std::stoi(stdout_.substr(stdout_.find(quick) + quick.size()));
  const int slowMs =
      std::stoi(stdout_.substr(stdout_.find(slow) + slow.size()));
  const int timeout = static_cast<int>(kPretendTimeout.count());
  EXPECT_LT(quickMs, timeout / 4) << stdout_;
  EXPECT_GE(slowMs, timeout / 2 - 50) << stdout_;
}

// The hint counts what -l reads before anything is tried: a silent proxy
// in another shape is counted, and -l -c then writes the same one line.
TEST_F(CheckToolTest, HintCountsBeforeTrying) {
  ASSERT_GE(servers_.add("127.77.7.1", port_, B::kHttp), 0);
  servers_.start();
  const std::string answering = entry("127.77.7.1");
  writeFile(work_ / "list.txt",
            "http://127.77.7.2:" + std::to_string(port_) + " " + answering);
  EXPECT_EQ(run(checkOptions() + "-c list.txt -o -"), 0) << stderr_;
  EXPECT_EQ(stdout_, answering);
  EXPECT_EQ(withoutCr(stderr_),
            "proxysort: 1 entry holds an address in another shape, "
            "such as 'http://127.77.7.2:" +
                std::to_string(port_) + "'; -l reads it\n");
  EXPECT_EQ(run(checkOptions() + "-l -c list.txt -o -"), 0) << stderr_;
  EXPECT_EQ(stdout_, answering);
  EXPECT_EQ(stderr_, "");
}

// Python's own parser reads each json shape back: the whole file for json,
// each line for jsonl; the objects it finds, or -1 for none it can read.
int objectsParsed(const fs::path& file, const std::string& format) {
  const std::string script =
      "import json, sys\n"
      "text = open(sys.argv[1], encoding='utf-8').read()\n"
      "if sys.argv[2] == 'json':\n"
      "    items = json.loads(text)\n"
      "else:\n"
      "    items = [json.loads(line) for line in text.splitlines()]\n"
      "assert isinstance(items, list)\n"
      "for item in items:\n"
      "    assert isinstance(item['address'], str)\n"
      "    assert isinstance(item['port'], int)\n"
      "print(len(items))\n";
  writeFile(file.parent_path() / "read_back.py", script);
  const std::string command = "python3 " +
                              quoted((file.parent_path() / "read_back.py")) +
                              " " + quoted(file) + " " + format + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char printed[64] = {};
  const bool read = std::fgets(printed, sizeof printed, pipe) != nullptr;
  const int status = pclose(pipe);
  return read && status == 0 ? std::atoi(printed) : -1;
}

// Both json shapes, with and without trying, and empty: what the tool
// writes, a parser reads whole.
TEST_F(CheckToolTest, JsonShapesReadByAParser) {
  ASSERT_GE(servers_.add("127.77.7.1", port_, B::kHttp), 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.7.1") + entry("127.77.7.2"));
  const std::string port = "-p " + std::to_string(port_);
  const std::string check = checkOptions() + "-c";
  const struct {
    std::string arguments;
    int objects;
  } kRuns[] = {{port, 2}, {check, 1}, {"-p 1", 0}, {check + " -p 1", 0}};
  for (const char* format : {"json", "jsonl"}) {
    for (const auto& runCase : kRuns) {
      SCOPED_TRACE(std::string(format) + " " + runCase.arguments);
      ASSERT_EQ(
          run(runCase.arguments + " -f " + format + " list.txt -o out.json"), 0)
          << stderr_;
      EXPECT_EQ(objectsParsed(work_ / "out.json", format), runCase.objects)
          << readFile(work_ / "out.json");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CheckFormatTest,
    ::testing::Values(
        FormatCase{{"Plain"}, "-c", B::kHttp, "plain", "{a}:{p}\r\n"},
        FormatCase{{"HttpUrl"}, "-c", B::kHttp, "url", "http://{a}:{p}\r\n"},
        FormatCase{{"Socks5Url"},
                   "-c socks5",
                   B::kSocks5,
                   "url",
                   "socks5://{a}:{p}\r\n"},
        FormatCase{{"Socks4Proxychains"},
                   "-c socks4",
                   B::kSocks4,
                   "proxychains",
                   "socks4 {a} {p}\r\n"},
        FormatCase{{"CsvWithTime"},
                   "-c",
                   B::kHttp,
                   "csv",
                   "address,port,ms\r\n{a},{p},*\r\n"},
        FormatCase{{"JsonWithTime"},
                   "-c socks5",
                   B::kSocks5,
                   "json",
                   "[\r\n{\"address\":\"{a}\",\"port\":{p},\"ms\":*}\r\n]\r\n"},
        FormatCase{{"JsonlWithTime"},
                   "-c socks5",
                   B::kSocks5,
                   "jsonl",
                   "{\"address\":\"{a}\",\"port\":{p},\"ms\":*}\r\n"},
        FormatCase{{"EmptyJsonIsAnEmptyArray"},
                   "-c socks5",
                   B::kHttp,
                   "json",
                   "[]\r\n"},
        FormatCase{
            {"AnyKindPlain"}, "-c any", B::kSocks4, "plain", "{a}:{p}\r\n"},
        FormatCase{{"AnyKindUrl"},
                   "-c any",
                   B::kSocks4,
                   "url",
                   "socks4://{a}:{p}\r\n"},
        FormatCase{{"AnyKindProxychains"},
                   "-c any",
                   B::kSocks5,
                   "proxychains",
                   "socks5 {a} {p}\r\n"},
        FormatCase{{"AnyKindCsv"},
                   "-c any",
                   B::kSocks5,
                   "csv",
                   "address,port,kind,ms\r\n{a},{p},socks5,*\r\n"},
        FormatCase{{"AnyKindJson"},
                   "-c any",
                   B::kSocks4,
                   "json",
                   "[\r\n{\"address\":\"{a}\",\"port\":{p},\"kind\":"
                   "\"socks4\",\"ms\":*}\r\n]\r\n"},
        FormatCase{{"AnyKindJsonl"},
                   "-c any",
                   B::kHttp,
                   "jsonl",
                   "{\"address\":\"{a}\",\"port\":{p},\"kind\":\"http\","
                   "\"ms\":*}\r\n"},
        FormatCase{{"AnyKindEmptyCsvNamesTheKind"},
                   "-c any",
                   B::kSilent,
                   "csv",
                   "address,port,kind,ms\r\n"},
        FormatCase{{"EmptyCsvIsItsHeader"},
                   "-c socks5",
                   B::kHttp,
                   "csv",
                   "address,port,ms\r\n"}),
    RowName());

// proxychains reaches every host through a CONNECT tunnel: for its lines an
// HTTP proxy is tried so, for the others with a GET.
struct TunnelCase : NamedRow {
  Behaviour proxy;
  const char* arguments;  // "{web}" stands for the web server
  bool kept;
  const char* scheme = "";  // before the list's entry, as "http://"
};

class CheckTunnelTest : public CheckToolTest,
                        public ::testing::WithParamInterface<TunnelCase> {};

TEST_P(CheckTunnelTest, TriesHttpAsTheFormatsClientUsesIt) {
  const TunnelCase& row = GetParam();
  ASSERT_GE(servers_.add("127.77.7.1", port_, row.proxy), 0);
  servers_.start();
  writeFile(work_ / "list.txt", row.scheme + entry("127.77.7.1"));
  const std::string arguments = withServers(row.arguments);
  EXPECT_EQ(run(checkOptions() + arguments + " --lf list.txt -o -"), 0)
      << stderr_;
  const bool url = arguments.find("-f url") != std::string::npos;
  const std::string line = (url ? "http://127.77.7.1:" : "http 127.77.7.1 ") +
                           std::to_string(port_) + "\n";
  EXPECT_EQ(stdout_, row.kept ? line : "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CheckTunnelTest,
    ::testing::Values(
        TunnelCase{{"GetOnlyKeptForUrlLines"},
                   B::kHttpNoTunnel,
                   "-f url --check-url=http://{web}/ok",
                   true},
        TunnelCase{{"GetOnlyDroppedForProxychains"},
                   B::kHttpNoTunnel,
                   "-f proxychains --check-url=http://{web}/ok",
                   false},
        TunnelCase{{"AnyKindGetOnlyDroppedForProxychains"},
                   B::kHttpNoTunnel,
                   "-f proxychains -c any --check-url=http://{web}/ok",
                   false},
        TunnelCase{{"EntrysKindGetOnlyDroppedForProxychains"},
                   B::kHttpNoTunnel,
                   "-l -c -f proxychains --check-url=http://{web}/ok",
                   false,
                   "http://"},
        // Without a URL its no to CONNECT still speaks HTTP.
        TunnelCase{{"GetOnlyAnswersWithoutUrl"},
                   B::kHttpNoTunnel,
                   "-c -f proxychains",
                   true},
        TunnelCase{{"TunnelKeptForProxychains"},
                   B::kHttp,
                   "-f proxychains --check-url=http://{web}/ok",
                   true},
        TunnelCase{
            {"TunnelToAMissingPage"},
            B::kHttp,
            "-f proxychains --expect=ok --check-url=http://{web}/missing",
            false}),
    RowName());

// A proxy answers only with the page itself: the reply fetched directly,
// or the text expected, or a TLS server's hello through a tunnel to an
// https URL. Proxies that give a page of their own, or change the page, are
// counted apart.
struct PageCase : NamedRow {
  const char* arguments;           // {web} and the like stand for the servers
  std::vector<Behaviour> proxies;  // at 127.77.8.1 and up
  std::set<Behaviour> kept;
  int otherPage;  // counted as giving another page
};

class CheckPageTest : public CheckToolTest,
                      public ::testing::WithParamInterface<PageCase> {};

TEST_P(CheckPageTest, KeepsTheProxiesThatGiveThePage) {
  const PageCase& row = GetParam();
  const std::string list = serveRowProxies(row.proxies);
  ASSERT_FALSE(HasFailure());
  std::string expected;
  const bool proxychains =
      std::string(row.arguments).find("-f proxychains") != std::string::npos;
  for (std::size_t i = row.proxies.size(); i-- > 0;) {
    if (row.kept.count(row.proxies[i]) == 0) continue;
    const std::string address = rowProxy(i);
    expected += proxychains
                    ? "http " + address + " " + std::to_string(port_) + "\r\n"
                    : entry(address);
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(run(checkOptions() + "-v " + withServers(row.arguments) +
                " list.txt -o -"),
            0)
      << stderr_;
  EXPECT_EQ(stdout_, expected);
  EXPECT_NE(withoutCr(stderr_).find(" answered wrongly, " +
                                    std::to_string(row.otherPage) +
                                    " gave another page, "),
            std::string::npos)
      << stderr_;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CheckPageTest,
    ::testing::Values(
        PageCase{{"SamePageOnly"},
                 "--check-url=http://{web}/ok",
                 {B::kHttp, B::kCatchAll, B::kInjects, B::kHttpVia},
                 {B::kHttp, B::kHttpVia},
                 2},
        PageCase{{"SocksSamePageOnly"},
                 "-c socks5 --check-url=http://{web}/ok",
                 {B::kSocks5, B::kCatchAll},
                 {B::kSocks5},
                 0},
        PageCase{{"AnyKindCatchAllKeptNowhere"},
                 "-c any --check-url=http://{web}/ok",
                 {B::kHttp, B::kCatchAll, B::kSocks4},
                 {B::kHttp, B::kSocks4},
                 1},
        // The page is framed another way through the proxy than directly.
        PageCase{{"ChunkedPage"},
                 "--check-url=http://{chunked}/ok",
                 {B::kHttp, B::kCatchAll},
                 {B::kHttp},
                 1},
        // A page without a length ends where its server closes, directly
        // and through each proxy.
        PageCase{{"PageEndedByTheClose"},
                 "-c any --check-url=http://{close}/ok",
                 {B::kHttp, B::kSocks5, B::kCatchAll},
                 {B::kHttp, B::kSocks5},
                 1},
        // A page that changes between fetches is matched by status alone.
        PageCase{{"ChangingPageByStatus"},
                 "--check-url=http://{changing}/ok",
                 {B::kHttp, B::kCatchAll, B::kInjects},
                 {B::kHttp, B::kCatchAll, B::kInjects},
                 0},
        PageCase{{"ExpectedText"},
                 "--expect=ok --check-url=http://{changing}/ok",
                 {B::kHttp, B::kCatchAll, B::kInjects},
                 {B::kHttp, B::kInjects},
                 1},
        // A catch-all that sends its page with its yes to CONNECT speaks
        // out of turn: answered wrongly.
        PageCase{{"ExpectedTextThroughTunnels"},
                 "-f proxychains --expect=ok --check-url=http://{changing}/ok",
                 {B::kHttp, B::kConnectThenHttp, B::kCatchAll},
                 {B::kHttp},
                 1},
        PageCase{{"HttpsServerHello"},
                 "--check-url=https://{tls}",
                 {B::kHttp, B::kConnectThenHttp, B::kCatchAll},
                 {B::kHttp},
                 1},
        PageCase{{"SocksHttpsServerHello"},
                 "-c socks4 --check-url=https://{tls}",
                 {B::kSocks4, B::kCatchAll},
                 {B::kSocks4},
                 0},
        PageCase{{"HttpsAlertIsNoPage"},
                 "--check-url=https://{alert}",
                 {B::kHttp},
                 {},
                 1}),
    RowName());

// Where the page cannot be fetched directly, no proxy is tried and every
// file stays as it was; the message says what failed and names --expect.
struct FetchFailureCase : NamedRow {
  const char* arguments;
  const char* message;  // after "proxysort: "; * stands for the port
};

class CheckFetchFailureTest
    : public CheckToolTest,
      public ::testing::WithParamInterface<FetchFailureCase> {};

TEST_P(CheckFetchFailureTest, EndsTheRunBeforeAnyProxy) {
  const FetchFailureCase& row = GetParam();
  const int proxy = servers_.add("127.77.8.1", port_, B::kHttp);
  ASSERT_GE(proxy, 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.8.1"));
  writeFile(work_ / "out.txt", "old\r\n");
  EXPECT_EQ(
      run(checkOptions() + withServers(row.arguments) + " list.txt -o out.txt"),
      1);
  EXPECT_TRUE(matches(withoutCr(stderr_),
                      std::string("proxysort: ") + row.message + "\n"))
      << stderr_;
  EXPECT_EQ(readFile(work_ / "out.txt"), "old\r\n");
  EXPECT_EQ(servers_.connections(proxy), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fetches, CheckFetchFailureTest,
    ::testing::Values(
        FetchFailureCase{{"PageMissing"},
                         "--check-url=http://{web}/missing",
                         "http://127.77.9.9:*/missing: it answered 404"},
        FetchFailureCase{
            {"NothingThere"},
            "--check-url=http://127.77.9.10:9/ok",
            "http://127.77.9.10:9/ok: not fetched directly: *; --expect=TEXT "
            "takes a 2xx reply that holds TEXT, with no direct fetch"},
        FetchFailureCase{
            {"NotHttp"},
            "--check-url=http://{tls}/ok",
            "http://127.77.9.8:*/ok: not fetched directly: its reply is not "
            "HTTP; --expect=TEXT takes a 2xx reply that holds TEXT, with no "
            "direct fetch"},
        FetchFailureCase{
            {"JudgeShowsNoToken"},
            "--judge=http://{web}/ok",
            "the judge http://127.77.9.9:*/ok: its page does not show the "
            "request's User-Agent"},
        FetchFailureCase{{"JudgeNotThere"},
                         "--judge=http://127.77.9.10:9/",
                         "the judge http://127.77.9.10:9/: not fetched "
                         "directly: *"}),
    RowName());

// A list with no proxy to try has no page fetched: nothing is contacted.
TEST_F(CheckToolTest, NoPageFetchedWithoutAProxyToTry) {
  servers_.start();
  writeFile(work_ / "list.txt", "not a proxy\r\n");
  EXPECT_EQ(run(checkOptions() +
                withServers("--check-url=http://{web}/missing list.txt -o -")),
            0)
      << stderr_;
  EXPECT_EQ(stdout_, "");
  EXPECT_EQ(servers_.totalConnections(), 0);
}

// A judge tells how well each proxy hides its user: the tool's own address
// (127.0.0.1) shown is transparent, a proxy's header anonymous, neither
// elite. The pretend proxies reach the judge from 127.0.0.2.
struct JudgeCase : NamedRow {
  const char* arguments;
  std::vector<Behaviour> proxies;  // at 127.77.8.1 and up
  const char* lines;               // csv; {p} the port, * the time
  const char* counts = "";         // in -v's summary, when given
};

class CheckJudgeTest : public CheckToolTest,
                       public ::testing::WithParamInterface<JudgeCase> {};

TEST_P(CheckJudgeTest, SaysHowWellEachHides) {
  const JudgeCase& row = GetParam();
  const std::string list = serveRowProxies(row.proxies);
  ASSERT_FALSE(HasFailure());
  servers_.start();
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(run(checkOptions() + "-v -f csv --lf " +
                withServers(row.arguments) + " list.txt -o -"),
            0)
      << stderr_;
  std::string lines = row.lines;
  for (std::size_t at; (at = lines.find("{p}")) != std::string::npos;) {
    lines.replace(at, 3, std::to_string(port_));
  }
  EXPECT_TRUE(matches(stdout_, lines)) << stdout_;
  EXPECT_NE(withoutCr(stderr_).find(row.counts), std::string::npos) << stderr_;
}

INSTANTIATE_TEST_SUITE_P(
    Judges, CheckJudgeTest,
    ::testing::Values(
        JudgeCase{{"ServerVariables"},
                  "--judge=http://{judge}/azenv",
                  {B::kHttp, B::kHttpVia, B::kHttpForwardsFor, B::kCatchAll},
                  "address,port,ms,anonymity\n"
                  "127.77.8.3,{p},*,transparent\n"
                  "127.77.8.2,{p},*,anonymous\n"
                  "127.77.8.1,{p},*,elite\n",
                  "proxysort: anonymity: 1 elite, 1 anonymous, 1 "
                  "transparent\n"},
        JudgeCase{{"Json"},
                  "--judge=http://{json}/get",
                  {B::kHttp, B::kHttpVia, B::kHttpForwardsFor},
                  "address,port,ms,anonymity\n"
                  "127.77.8.3,{p},*,transparent\n"
                  "127.77.8.2,{p},*,anonymous\n"
                  "127.77.8.1,{p},*,elite\n"},
        JudgeCase{{"EveryKind"},
                  "-c any -f csv --judge=http://{judge}/",
                  {B::kSocks5, B::kSocks4, B::kHttpVia},
                  "address,port,kind,ms,anonymity\n"
                  "127.77.8.3,{p},http,*,anonymous\n"
                  "127.77.8.2,{p},socks4,*,elite\n"
                  "127.77.8.1,{p},socks5,*,elite\n"},
        // proxychains lines say no level; the proxies are judged through
        // tunnels all the same.
        JudgeCase{{"ThroughTunnels"},
                  "-f proxychains --judge=http://{judge}/",
                  {B::kHttp, B::kHttpNoTunnel, B::kHttpVia},
                  "http 127.77.8.3 {p}\nhttp 127.77.8.1 {p}\n",
                  "proxysort: anonymity: 2 elite, 0 anonymous, 0 "
                  "transparent\n"},
        JudgeCase{{"AnonymousOrBetter"},
                  "--anonymity=anonymous --judge=http://{judge}/",
                  {B::kHttp, B::kHttpVia, B::kHttpForwardsFor},
                  "address,port,ms,anonymity\n"
                  "127.77.8.2,{p},*,anonymous\n"
                  "127.77.8.1,{p},*,elite\n",
                  ", 1 less hidden than anonymous\n"},
        JudgeCase{{"EliteOnly"},
                  "--anonymity=elite --judge=http://{json}/",
                  {B::kHttp, B::kHttpVia, B::kHttpForwardsFor},
                  "address,port,ms,anonymity\n"
                  "127.77.8.1,{p},*,elite\n",
                  ", 2 less hidden than elite\n"},
        // --first counts the proxies kept, not those the level leaves out:
        // tried one at a time, lowest address first.
        JudgeCase{{"FirstCountsOnlyTheHiddenEnough"},
                  "-j 1 --first=1 --anonymity=elite --judge=http://{judge}/",
                  {B::kHttpForwardsFor, B::kHttpVia, B::kHttp},
                  "address,port,ms,anonymity\n"
                  "127.77.8.3,{p},*,elite\n"},
        JudgeCase{{"TransparentKeepsAll"},
                  "--anonymity=transparent --judge=http://{judge}/",
                  {B::kHttpForwardsFor},
                  "address,port,ms,anonymity\n"
                  "127.77.8.1,{p},*,transparent\n"},
        JudgeCase{{"JsonLines"},
                  "-f jsonl --judge=http://{judge}/",
                  {B::kHttpVia},
                  "{\"address\":\"127.77.8.1\",\"port\":{p},\"ms\":*,"
                  "\"anonymity\":\"anonymous\"}\n"}),
    RowName());

// The summary counts each verdict.
TEST_F(CheckToolTest, SummaryCountsEachVerdict) {
  std::string list;
  for (std::size_t i = 0; i < kProxies.size(); ++i) {
    ASSERT_GE(servers_.add(proxyAddress(i), port_, kProxies[i]), 0);
    list += entry(proxyAddress(i));
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(run(checkOptions() + "-v -c list.txt"), 0) << stderr_;
  const std::string port = std::to_string(port_);
  EXPECT_EQ(
      withoutCr(stderr_),
      "proxysort: list.txt: 19 entries read\n"
      "proxysort: written: 3 on " +
          port +
          "\n"
          "proxysort: dropped: 0 not an address, 0 on another port, 0 with "
          "an unreadable address, 16 not answering, 0 unreachable from here, "
          "0 with a field above 255, 0 on private addresses, 0 where no "
          "proxy can be\n"
          "proxysort: checked: 19 tried, 3 answered; 1 refused, 5 timed out, "
          "9 answered wrongly, 1 asked for a password, 0 unreachable from "
          "here\n");
}

// Trying every kind, the summary also counts the kinds found, in the
// order they are tried.
TEST_F(CheckToolTest, SummaryCountsTheKindsFound) {
  std::string list;
  for (std::size_t i = 0; i < kProxies.size(); ++i) {
    ASSERT_GE(servers_.add(proxyAddress(i), port_, kProxies[i]), 0);
    list += entry(proxyAddress(i));
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(run(checkOptions() + "-v -c any list.txt"), 0) << stderr_;
  const std::string text = withoutCr(stderr_);
  EXPECT_NE(text.find("proxysort: checked: 19 tried, 9 answered; 1 refused, "
                      "4 timed out, 2 answered wrongly, 3 asked for a "
                      "password, 0 unreachable from here\n"
                      "proxysort: answered as: 3 http, 2 socks5, 4 socks4\n"),
            std::string::npos)
      << text;
}

// --first: the trying ends once that many have answered.
struct FirstCase : NamedRow {
  const char* arguments;
  int answering;  // HTTP proxies at 127.77.8.1 and up, tried first
  int silent;     // silent ones after them
  int written;    // lines: the lowest addresses that answered, highest first
};

class CheckFirstTest : public CheckToolTest,
                       public ::testing::WithParamInterface<FirstCase> {};

TEST_P(CheckFirstTest, StopsOnceEnoughHaveAnswered) {
  const FirstCase& row = GetParam();
  std::string list;
  std::vector<int> index;
  const auto address = [](int i) {
    return "127.77.8." + std::to_string(i + 1);
  };
  for (int i = 0; i < row.answering + row.silent; ++i) {
    index.push_back(servers_.add(address(i), port_,
                                 i < row.answering ? B::kHttp : B::kSilent));
    ASSERT_GE(index.back(), 0);
    list += entry(address(i));
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(run(checkOptions() + "-c " + row.arguments + " list.txt -o -"), 0)
      << stderr_;
  std::string expected;
  for (int i = row.written; i-- > 0;) expected += entry(address(i));
  EXPECT_EQ(stdout_, expected);
  EXPECT_EQ(stderr_, "");
  servers_.stop();
  // One at a time, none is tried past the last that was needed.
  if (std::string(row.arguments).find("-j 1 ") != std::string::npos) {
    for (int i = row.written; i < row.answering + row.silent; ++i) {
      EXPECT_EQ(servers_.connections(index[i]), 0) << address(i);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    First, CheckFirstTest,
    ::testing::Values(
        FirstCase{{"OneAtATimeStopsAtTheThird"}, "-j 1 --first=3", 6, 0, 3},
        FirstCase{{"SilentOnesNotWaitedFor"}, "-j 1 --first=2", 2, 3, 2},
        FirstCase{{"FewerAnsweringIsNoFailure"}, "--first=20", 2, 1, 2},
        FirstCase{{"ExactlyAsManyAsAnswer"}, "-j 1 --first=4", 4, 0, 4}),
    RowName());

// Entries that name their kinds are tried a kind at a time: --first
// counts the answers of them all.
TEST_F(CheckToolTest, FirstCountsAcrossTheKindsEntriesName) {
  std::string list;
  for (int i = 1; i <= 3; ++i) {
    const std::string http = "127.77.14." + std::to_string(i);
    const std::string socks = "127.77.15." + std::to_string(i);
    ASSERT_GE(servers_.add(http, port_, B::kHttp), 0);
    ASSERT_GE(servers_.add(socks, port_, B::kSocks5), 0);
    list += entry(http) + "socks5://" + entry(socks);
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(run(checkOptions() + "-l -c -j 1 --first=2 list.txt -o -"), 0)
      << stderr_;
  EXPECT_EQ(std::count(stdout_.begin(), stdout_.end(), '\n'), 2) << stdout_;
}

// The summary says how many lines were left untried.
TEST_F(CheckToolTest, FirstCountsTheLinesLeftUntried) {
  std::string list;
  for (int i = 0; i < 5; ++i) {
    const std::string address = "127.77.8." + std::to_string(i + 1);
    ASSERT_GE(servers_.add(address, port_, B::kHttp), 0);
    list += entry(address) + entry(address);
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(run(checkOptions() + "-v -c -j 1 --first=2 list.txt"), 0)
      << stderr_;
  const std::string text = withoutCr(stderr_);
  EXPECT_NE(text.find("where no proxy can be, 6 not tried or cut off once "
                      "enough answered\nproxysort: checked: 2 tried, 2 "
                      "answered;"),
            std::string::npos)
      << text;
}

// Each kind's connection has the whole timeout from its own start: one
// that closes each connection late is there, and answered wrongly.
TEST_F(CheckToolTest, AnyKindGivesEachConnectionTheWholeTimeout) {
  const int proxy = servers_.add("127.77.7.1", port_, B::kClosesSlowly);
  ASSERT_GE(proxy, 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.7.1"));
  EXPECT_EQ(run(checkOptions() + "-v -c any list.txt -o -"), 0) << stderr_;
  EXPECT_EQ(stdout_, "");
  EXPECT_NE(withoutCr(stderr_).find("proxysort: checked: 1 tried, 0 "
                                    "answered; 0 refused, 0 timed out, 1 "
                                    "answered wrongly"),
            std::string::npos)
      << stderr_;
  servers_.stop();
  EXPECT_EQ(servers_.connections(proxy), 3);
}

// --sort: three proxies that answer after 300, 0 and 150 ms, at
// 127.77.16.1 to .3, listed in that order.
struct SortCase : NamedRow {
  const char* arguments;
  const char* entry;  // "{a}" the proxy's address, "{n}" its number
  const char* format;
  const char* lines;  // "{n}" proxy n's address, "{p}" the port, "*" any
  bool quickestFirst = false;  // csv whose ms column is to be in order
};

class CheckSortTest : public CheckToolTest,
                      public ::testing::WithParamInterface<SortCase> {};

// Replaces each "{n}" in `pattern` with what `value` makes of n.
template <typename Value>
std::string filled(std::string pattern, Value value) {
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "{" + std::to_string(n) + "}";
    for (std::size_t at; (at = pattern.find(name)) != std::string::npos;) {
      pattern.replace(at, name.size(), value(n));
    }
  }
  return pattern;
}

TEST_P(CheckSortTest, WritesEachGroupInItsOrder) {
  const SortCase& row = GetParam();
  const B kDelays[] = {B::kHttpAfter300, B::kHttp, B::kHttpAfter150};
  const auto address = [](int n) { return "127.77.16." + std::to_string(n); };
  std::string list;
  for (int n = 1; n <= 3; ++n) {
    ASSERT_GE(servers_.add(address(n), port_, kDelays[n - 1]), 0);
    std::string line = row.entry;
    line.replace(line.find("{a}"), 3, address(n));
    for (std::size_t at; (at = line.find("{n}")) != std::string::npos;) {
      line.replace(at, 3, std::to_string(n));
    }
    list += line + ":" + std::to_string(port_) + "\r\n";
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  ASSERT_EQ(run(checkOptions() + row.arguments + " -f " + row.format +
                " list.txt -o -"),
            0)
      << stderr_;
  std::string pattern = filled(row.lines, address);
  for (std::size_t at; (at = pattern.find("{p}")) != std::string::npos;) {
    pattern.replace(at, 3, std::to_string(port_));
  }
  EXPECT_TRUE(matches(stdout_, pattern)) << stdout_;
  if (!row.quickestFirst) return;
  // The time column shows the order: never less than the line's before.
  std::istringstream lines(withoutCr(stdout_));
  std::string line;
  std::getline(lines, line);  // the header
  const auto field =
      std::count(line.begin(), line.begin() + line.find("ms"), ',');
  int before = -1;
  while (std::getline(lines, line)) {
    std::size_t at = 0;
    for (auto i = field; i-- > 0;) at = line.find(',', at) + 1;
    const int ms = std::stoi(line.substr(at));
    EXPECT_GE(ms, before) << stdout_;
    before = ms;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sort, CheckSortTest,
    ::testing::Values(
        SortCase{{"AddressByDefault"},
                 "-c",
                 "{a}",
                 "plain",
                 "{3}:{p}\r\n{2}:{p}\r\n{1}:{p}\r\n"},
        SortCase{{"AddressNamed"},
                 "-c --sort=address",
                 "{a}",
                 "csv",
                 "address,port,ms\r\n{3},{p},*\r\n{2},{p},*\r\n{1},{p},*\r\n"},
        SortCase{{"TimePlain"},
                 "-c --sort=time",
                 "{a}",
                 "plain",
                 "{2}:{p}\r\n{3}:{p}\r\n{1}:{p}\r\n"},
        SortCase{{"TimeCsv"},
                 "--sort=time -c",
                 "{a}",
                 "csv",
                 "address,port,ms\r\n{2},{p},*\r\n{3},{p},*\r\n{1},{p},*\r\n",
                 true},
        SortCase{{"TimeAnyKindCsv"},
                 "-c any --sort=time",
                 "{a}",
                 "csv",
                 "address,port,kind,ms\r\n{2},{p},http,*\r\n{3},{p},http,*"
                 "\r\n{1},{p},http,*\r\n",
                 true},
        // Each line's kind, user and password move with it.
        SortCase{{"TimeWithCredentialsCsv"},
                 "-l -c --sort=time",
                 "http://user{n}:pw{n}@{a}",
                 "csv",
                 "address,port,kind,ms,user,password\r\n"
                 "{2},{p},http,*,user2,pw2\r\n{3},{p},http,*,user3,pw3\r\n"
                 "{1},{p},http,*,user1,pw1\r\n",
                 true},
        // The two found first, quickest first.
        SortCase{{"TimeFirstTwo"},
                 "-c --sort=time --first=2",
                 "{a}",
                 "plain",
                 "{2}:{p}\r\n{3}:{p}\r\n"}),
    RowName());

// An echo service sends the SOCKS5 greeting back, its count of methods
// read as a choice of method never offered: answered wrongly, not asking
// for a password, in SOCKS5 alone or among every kind.
struct EchoCase : NamedRow {
  const char* arguments;  // "{web}" stands for the web server
};

class CheckEchoTest : public CheckToolTest,
                      public ::testing::WithParamInterface<EchoCase> {};

TEST_P(CheckEchoTest, EchoIsAnsweredWrongly) {
  ASSERT_GE(servers_.add("127.0.0.1", port_, B::kEcho), 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.0.0.1"));
  const std::string arguments = withServers(GetParam().arguments);
  EXPECT_EQ(run(checkOptions() + "-v " + arguments + " list.txt -o -"), 0)
      << stderr_;
  EXPECT_EQ(stdout_, "");
  const bool url = arguments.find("--check-url") != std::string::npos;
  EXPECT_NE(
      withoutCr(stderr_).find(
          std::string("proxysort: checked: 1 tried, 0 answered; 0 "
                      "refused, 0 timed out, 1 answered wrongly, ") +
          (url ? "0 gave another page, " : "") + "0 asked for a password"),
      std::string::npos)
      << stderr_;
}

INSTANTIATE_TEST_SUITE_P(
    Echo, CheckEchoTest,
    ::testing::Values(EchoCase{{"Socks5"}, "-c socks5"},
                      EchoCase{{"Socks5Url"},
                               "-c socks5 --check-url=http://{web}/ok"},
                      EchoCase{{"AnyKind"}, "-c any"}),
    RowName());

// A proxy listed three times and once more on a longer port that its group
// takes: tried once, on the port written, and written four times.
TEST_F(CheckToolTest, EachProxyTriedOnceOnThePortWritten) {
  const int proxy = servers_.add("127.77.3.1", port_, B::kHttp);
  ASSERT_GE(proxy, 0);
  servers_.start();
  const std::string line = entry("127.77.3.1");
  writeFile(work_ / "list.txt", line + line + line + "127.77.3.1:" +
                                    std::to_string(port_) + "7\r\n");
  EXPECT_EQ(run("-p " + std::to_string(port_) + "* --private -c list.txt -o -"),
            0)
      << stderr_;
  EXPECT_EQ(stdout_, line + line + line + line);
  EXPECT_EQ(servers_.connections(proxy), 1);
}

// An address that cannot be contacted as written is dropped untried: no
// connection reaches the address its fields would wrap to.
TEST_F(CheckToolTest, FieldAbove255ContactsNobody) {
  const int wrapped = servers_.add("127.77.4.44", port_, B::kHttp);
  ASSERT_GE(wrapped, 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.4.300") + entry("127.77.4.44"));
  EXPECT_EQ(run(checkOptions() + "-v -c list.txt -o -"), 0) << stderr_;
  EXPECT_EQ(stdout_, entry("127.77.4.44"));
  EXPECT_EQ(servers_.connections(wrapped), 1);
  EXPECT_NE(stderr_.find("1 with a field above 255"), std::string::npos)
      << stderr_;
  EXPECT_NE(stderr_.find("checked: 1 tried, 1 answered"), std::string::npos)
      << stderr_;
}

// By default only public addresses are tried: a loopback proxy is left out
// untried, and said to be; one where no proxy can be ("this network") is
// never tried, even with --private, which tries the loopback one.
TEST_F(CheckToolTest, PrivateAddressesTriedOnlyWhenAsked) {
  const int proxy = servers_.add("127.77.3.1", port_, B::kHttp);
  ASSERT_GE(proxy, 0);
  servers_.start();
  const std::string port = std::to_string(port_);
  writeFile(work_ / "list.txt", entry("127.77.3.1") + entry("0.0.0.1"));
  const std::string options = "-p " + port + " -t 1 -v -c list.txt -o - ";
  EXPECT_EQ(run(options), 0) << stderr_;
  EXPECT_EQ(stdout_, "");
  EXPECT_EQ(servers_.totalConnections(), 0);
  EXPECT_NE(withoutCr(stderr_).find(
                "0 with a field above 255, 1 on private addresses, 1 where "
                "no proxy can be\nproxysort: checked: 0 tried"),
            std::string::npos)
      << stderr_;
  EXPECT_NE(withoutCr(stderr_).find(
                "\nproxysort: 1 entry is on a private address and not "
                "tried; --private tries it\n"),
            std::string::npos)
      << stderr_;
  EXPECT_EQ(run(options + "--private"), 0) << stderr_;
  EXPECT_EQ(stdout_, entry("127.77.3.1"));
  EXPECT_EQ(servers_.connections(proxy), 1);
  EXPECT_NE(withoutCr(stderr_).find(
                "0 on private addresses, 1 where no proxy can be\n"
                "proxysort: checked: 1 tried, 1 answered"),
            std::string::npos)
      << stderr_;
  EXPECT_EQ(withoutCr(stderr_).find("--private tries"), std::string::npos);
}

// Without --private a list of loopback proxies is not tried, and a line
// says so even without -v: such a list never comes out empty in silence.
TEST_F(CheckToolTest, PrivateHintShownWithoutVerbose) {
  const int proxy = servers_.add("127.77.3.1", port_, B::kHttp);
  ASSERT_GE(proxy, 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.3.1") + entry("127.77.3.2"));
  EXPECT_EQ(run("-p " + std::to_string(port_) + " -c list.txt -o -"), 0);
  EXPECT_EQ(stdout_, "");
  EXPECT_EQ(withoutCr(stderr_),
            "proxysort: 2 entries are on a private address and not tried; "
            "--private tries them\n");
  EXPECT_EQ(servers_.connections(proxy), 0);
}

// Without -t a proxy has the 5 seconds the manual gives it: one that
// answers after 1.5 seconds is kept.
TEST_F(CheckToolTest, DefaultTimeoutKeepsASlowProxy) {
  ASSERT_GE(servers_.add("127.77.3.1", port_, B::kLate), 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.3.1"));
  EXPECT_EQ(run("-p " + std::to_string(port_) + " --private -c list.txt -o -"),
            0)
      << stderr_;
  EXPECT_EQ(stdout_, entry("127.77.3.1"));
}

// How the tool spreads its connections over a farm of proxies, counted
// where they arrive: its own clock would only say how fast it ran.
struct PaceCase : NamedRow {
  int proxies;
  bool listening;           // silent proxies; otherwise nothing there: refused
  const char* arguments;    // besides checkOptions()
  int mostOpen;             // at once, exactly; 0: not counted (the numbers
                            // are the manual's, not the code's constants)
  int mostPerBurst;         // at most; 0: not counted
  int leastBursts;          // the starts come in at least so many; 0: not
                            // counted
  int connectionsEach = 1;  // a silent proxy takes: 3 for every kind
};

// Half the pace: what parts one burst of starts from the next.
constexpr auto kPause = std::chrono::milliseconds(25);

// Long enough for any of these runs, short of hanging the test program.
constexpr const char* kRunBound = "timeout -s KILL 30 ";

class CheckPaceTest : public CheckToolTest,
                      public ::testing::WithParamInterface<PaceCase> {};

// Every proxy tried once, the run ends, and the farm saw the connections
// come as the row says.
TEST_P(CheckPaceTest, SpreadsTheConnections) {
  const PaceCase& row = GetParam();
  if (emulated()) {
    GTEST_SKIP() << "under an emulator the tool's own speed sets the pace";
  }
  if (kSanitized && row.leastBursts > 0) {
    GTEST_SKIP() << "the sanitized tool starts a pace's connections slower "
                    "than the pace: no pause parts its bursts";
  }
  if (!PretendFarm::roomFor((row.connectionsEach + 1) * row.proxies + 256)) {
    GTEST_SKIP() << "the hard open-file limit is below a farm's needs";
  }
  PretendFarm farm;
  if (row.listening) {
    ASSERT_TRUE(farm.start(row.proxies, port_));
  }
  std::string list;
  for (int i = 0; i < row.proxies; ++i) list += entry(PretendFarm::address(i));
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(
      run(checkOptions() + row.arguments + " -v list.txt -o -", kRunBound), 0)
      << "a run that never ended is killed: " << stderr_;
  EXPECT_EQ(stdout_, "");
  EXPECT_NE(stderr_.find("checked: " + std::to_string(row.proxies) + " tried"),
            std::string::npos)
      << stderr_;
  farm.stop();
  if (!row.listening) return;
  EXPECT_EQ(farm.connections(), row.connectionsEach * row.proxies);
  if (row.mostOpen > 0) {
    EXPECT_EQ(farm.mostOpen(), row.mostOpen);
  }
  if (row.mostPerBurst > 0) {
    EXPECT_LE(farm.mostStartsInABurst(kPause), row.mostPerBurst);
  }
  if (row.leastBursts > 0) {
    const auto bursts = farm.burstStarts(kPause);
    EXPECT_GE(static_cast<int>(bursts.size()), row.leastBursts);
    // A new pace every 50 ms: the bursts follow each other about that
    // far apart, however long the machine takes for each.
    std::vector<std::chrono::steady_clock::duration> gaps;
    for (std::size_t i = 1; i < bursts.size(); ++i) {
      gaps.push_back(bursts[i] - bursts[i - 1]);
    }
    if (!gaps.empty()) {
      std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2,
                       gaps.end());
      EXPECT_LT(gaps[gaps.size() / 2], std::chrono::milliseconds(250));
    }
  }
}

// 1,000 starts every 50 ms: the tool starts a pace's connections together,
// then waits for the next pace, so 5,000 reach the farm in about five
// bursts, about 50 ms apart (a machine this busy may take 50 ms for a
// burst alone, so a count per window would not tell a burst of 10,000 from
// them; counting bursts, a busy moment that joins two still leaves four).
INSTANTIATE_TEST_SUITE_P(
    Pace, CheckPaceTest,
    ::testing::Values(
        PaceCase{{"RefusedPastOnePace"}, 1500, false, "-c", 0, 0, 0},
        PaceCase{
            {"AThousandStartsEvery50Ms"}, 5000, true, "-c -j 5000", 0, 0, 4},
        PaceCase{{"JobsAtOnce"}, 100, true, "-c -j 50", 50, 0, 0},
        PaceCase{{"DefaultJobsAtOnce"}, 1500, true, "-c", 1000, 0, 0},
        // Each kind's connection counts toward the pace, not only the
        // first of a proxy.
        PaceCase{{"EveryKindsConnectionsPaced"},
                 2000,
                 true,
                 "-c any -j 5000",
                 0,
                 0,
                 5,
                 3}),
    RowName());

// Without -c nothing is contacted.
// With no route out (a cable pulled, a VPN down), trying says nothing of
// the proxies. These rows run the tool in a network of its own, made by
// `unshare --net`, whose only interface is loopback: the public addresses
// in their lists are never reached, there or anywhere.
constexpr const char* kOwnNetwork = "PROXYSORT_IN_OWN_NETWORK";

bool ownNetworkAvailable() {
  return std::system("unshare --net true >/dev/null 2>&1") == 0;
}

// Every proxy unreachable: the run fails and the old list stays.
TEST_F(CheckToolTest, OutageFailsTheRunAndKeepsTheList) {
  if (emulated()) GTEST_SKIP() << "a network of its own for the native tool";
  if (!ownNetworkAvailable()) GTEST_SKIP() << "unshare --net not permitted";
  ASSERT_EQ(std::system("unshare --net sh -c "
                        "'test \"$(ip -o link show | wc -l)\" = 1'"),
            0)
      << "a new network holds more than loopback";
  const std::string old = "old list\r\n";
  writeFile(work_ / "list.txt", entry("1.2.3.4") + entry("5.6.7.8"));
  writeFile(work_ / "kept.txt", old);
  EXPECT_EQ(run(checkOptions() + "-c list.txt -o kept.txt", "unshare --net "),
            1);
  EXPECT_EQ(withoutCr(stderr_),
            "proxysort: trying the proxies: Network is unreachable\n");
  EXPECT_EQ(readFile(work_ / "kept.txt"), old);
  EXPECT_EQ(readTree(work_).size(), 2u);
}

// Some reached: the list holds those that answered, and the others are
// counted apart. The test program runs itself again in a network of its
// own, where the pretend proxy is served on loopback beside a public
// address that has no route.
TEST_F(CheckToolTest, OutageCountedApartWhereSomeAreReached) {
  if (emulated()) GTEST_SKIP() << "a network of its own for the native tool";
  if (std::getenv(kOwnNetwork) == nullptr) {
    if (!ownNetworkAvailable()) GTEST_SKIP() << "unshare --net not permitted";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command =
        std::string(kOwnNetwork) + "=1 unshare --net " + quoted(self) +
        " --gtest_filter=CheckToolTest.OutageCountedApartWhereSomeAreReached"
        " >" +
        quoted((base_ / "inner").string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(base_ / "inner");
    return;
  }
  ASSERT_EQ(std::system("test \"$(ip -o link show | wc -l)\" = 1 && "
                        "ip link set lo up"),
            0)
      << "not a network of loopback alone";
  // The fixture's web server was bound before loopback was up: serve anew.
  PretendProxies servers;
  ASSERT_GE(servers.add("127.77.5.1", port_, B::kHttp), 0);
  servers.start();
  writeFile(work_ / "list.txt", entry("127.77.5.1") + entry("1.2.3.4"));
  EXPECT_EQ(run(checkOptions() + "-v -c list.txt -o -"), 0) << stderr_;
  EXPECT_EQ(stdout_, entry("127.77.5.1"));
  const std::string text = withoutCr(stderr_);
  EXPECT_NE(text.find("0 not answering, 1 unreachable from here,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("2 tried, 1 answered; 0 refused, 0 timed out, 0 "
                      "answered wrongly, 0 asked for a password, 1 "
                      "unreachable from here\n"),
            std::string::npos)
      << text;
}

TEST_F(CheckToolTest, NothingContactedWithoutCheck) {
  ASSERT_GE(servers_.add("127.77.3.1", port_, B::kHttp), 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.3.1"));
  EXPECT_EQ(run("-p " + std::to_string(port_) + " list.txt -o -"), 0);
  EXPECT_EQ(stdout_, entry("127.77.3.1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(servers_.totalConnections(), 0);
}

// Far more at once than files may be open: every live proxy is kept, none
// counted dead for want of a socket.
// UBSan checks an object's type by reading its memory through a pipe it
// opens; with every descriptor taken it reads nothing and reports a false
// "invalid vptr". Such runs are the native build's.
constexpr const char* kNeedsSpareDescriptors =
    "the sanitizers need a spare descriptor of their own";

TEST_F(CheckToolTest, JobsFarAboveTheOpenFileLimit) {
  if (windowsTool()) GTEST_SKIP() << "Windows has no open-file limit";
  constexpr int kLive = 200;
  std::string list;
  std::string expected;
  for (int i = 1; i <= kLive; ++i) {
    const std::string address = "127.77.2." + std::to_string(i);
    ASSERT_GE(servers_.add(address, port_, B::kHttp), 0);
    list += entry(address);
    expected = entry(address) + expected;
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  EXPECT_EQ(run(checkOptions() + "-c -j 100000 list.txt -o -",
                "ulimit -Sn 40 && ulimit -Hn 40 && "),
            0)
      << stderr_;
  EXPECT_TRUE(stdout_ == expected) << stdout_.size() << " bytes";
  EXPECT_EQ(servers_.totalConnections(), kLive);
  if (kSanitized) return;  // see kNeedsSpareDescriptors
  // Twenty descriptors inherited from the caller use up the room the run
  // counted on: the system's "Too many open files" means fewer at once.
  EXPECT_EQ(run(checkOptions() + "-c -j 100000 list.txt -o -",
                "ulimit -Sn 40 && ulimit -Hn 40 && python3 -c 'import os, "
                "sys; [os.dup2(0, fd) for fd in range(10, 30)]; "
                "os.execvp(sys.argv[1], sys.argv[1:])' "),
            0)
      << stderr_;
  EXPECT_TRUE(stdout_ == expected) << stdout_.size() << " bytes";
  EXPECT_EQ(servers_.totalConnections(), 2 * kLive);
}

// With every kind tried, each proxy wants three sockets; where the system
// has fewer to spare, its kinds take turns on what it has: wherever a
// single kind finds room to try the list, every kind does too, down to the
// last spare descriptor.
TEST_F(CheckToolTest, EveryKindWithTheLastSpareSockets) {
  if (windowsTool()) GTEST_SKIP() << "Windows has no open-file limit";
  if (kSanitized) GTEST_SKIP() << kNeedsSpareDescriptors;
  std::string list;
  std::string expected;
  for (int i = 1; i <= 20; ++i) {
    const std::string address = "127.77.12." + std::to_string(i);
    ASSERT_GE(servers_.add(address, port_, B::kSocks5), 0);
    list += entry(address);
    expected =
        "socks5://" + address + ":" + std::to_string(port_) + "\r\n" + expected;
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  int tightest = 0;  // the fewest descriptors left with which it ran
  for (int left = 9; left >= 1; --left) {
    SCOPED_TRACE(std::to_string(left) + " descriptors of 40 left");
    const std::string prelude =
        "ulimit -Sn 40 && ulimit -Hn 40 && python3 -c 'import os, sys; "
        "[os.dup2(0, fd) for fd in range(3, " +
        std::to_string(40 - left) +
        ")]; os.execvp(sys.argv[1], sys.argv[1:])' ";
    if (run(checkOptions() + "-c socks5 -j 100000 list.txt -o -", prelude) !=
        0) {
      continue;
    }
    tightest = left;
    EXPECT_EQ(
        run(checkOptions() + "-c any -f url -j 100000 list.txt -o -", prelude),
        0)
        << stderr_;
    EXPECT_TRUE(stdout_ == expected) << stdout_;
  }
  // The sweep reached the last descriptor a single kind can use.
  EXPECT_GT(tightest, 1);
  EXPECT_LT(tightest, 9);
}

// Where no socket at all can be had (the caller left the run three free
// descriptors: its files and its event loop take them all), the trying
// fails, and with it the run: the old list stays.
TEST_F(CheckToolTest, NoSocketAtAllFailsTheRun) {
  if (windowsTool()) GTEST_SKIP() << "Windows has no open-file limit";
  if (kSanitized) GTEST_SKIP() << kNeedsSpareDescriptors;
  writeFile(work_ / "list.txt", entry("127.77.2.1"));
  writeFile(work_ / "out.txt", "old\r\n");
  EXPECT_EQ(run(checkOptions() + "-c list.txt -o out.txt",
                "ulimit -Sn 40 && ulimit -Hn 40 && python3 -c 'import os, "
                "sys; [os.dup2(0, fd) for fd in [3, 4, 5, 6, *range(10, "
                "40)]]; os.execvp(sys.argv[1], sys.argv[1:])' "),
            1);
  EXPECT_EQ(stderr_, "proxysort: trying the proxies: Too many open files\n");
  EXPECT_EQ(readTree(work_),
            (Tree{{"list.txt", entry("127.77.2.1")}, {"out.txt", "old\r\n"}}));
}

struct SignalCase : NamedRow {
  int signal;
};

class CheckSignalTest : public CheckToolTest,
                        public ::testing::WithParamInterface<SignalCase> {};

// Ctrl+C (SIGINT) or SIGTERM while proxies are being tried ends the run
// within a second; the old list stays and no new file is left. The Windows
// console program gets Ctrl+C from Wine; the windowless one has no console
// to press it in, and Windows no SIGTERM.
TEST_P(CheckSignalTest, EndsTheRunAndKeepsTheOldList) {
  const int signal = GetParam().signal;
  if (emulated() && !windowsTool()) {
    GTEST_SKIP() << "the signal would reach the emulator";
  }
  if (windowsTool() && (signal != SIGINT || toolCommand().find("proxysortw") !=
                                                std::string::npos)) {
    GTEST_SKIP() << "Ctrl+C, in the Windows console program";
  }
  ASSERT_GE(servers_.add("127.77.5.1", port_, B::kSilent), 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.5.1"));
  const std::string old = "192.0.2.1:80\r\n";
  writeFile(work_ / "out.txt", old);
  const std::string command =
      "exec " + toolCommand() + " -c --private -t 30 -p " +
      std::to_string(port_) + " list.txt -o out.txt >/dev/null 2>&1";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGINT, SIG_DFL);
    if (chdir(work_.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until the proxy has its connection: the run is trying it.
  for (int wait = 0; wait < 1000 && servers_.totalConnections() == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(servers_.totalConnections(), 1);
  kill(child, signal);
  const auto sent = std::chrono::steady_clock::now();
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() - sent < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto took = std::chrono::steady_clock::now() - sent;
  if (took >= std::chrono::seconds(3)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_LT(took, std::chrono::seconds(1));
  if (!windowsTool()) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
  }
  EXPECT_EQ(readTree(work_),
            (Tree{{"list.txt", entry("127.77.5.1")}, {"out.txt", old}}));
}

INSTANTIATE_TEST_SUITE_P(Signals, CheckSignalTest,
                         ::testing::Values(SignalCase{{"Interrupt"}, SIGINT},
                                           SignalCase{{"Terminate"}, SIGTERM}),
                         RowName());

// Runs the tool in a pseudo-terminal, with standard output (1) or standard
// error (2) sent to `file` in the work folder instead; returns what the
// terminal showed, and the exit status in `status`. The terminal is
// `columns` wide (0: it does not say); `jobs` proxies are tried at once.
std::string runOnTerminal(const fs::path& work, const std::string& port,
                          int away, const char* file, int* status,
                          unsigned short columns = 0,
                          const char* jobs = "1000") {
  int terminal = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) return "forkpty failed";
  if (child == 0) {
    if (chdir(work.c_str()) != 0) _exit(127);
    const int redirected = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (redirected < 0 || dup2(redirected, away) < 0) _exit(127);
    execl(PROXYSORT_BINARY, PROXYSORT_BINARY, "-c", "--private", "-t", "1",
          "-j", jobs, "-p", port.c_str(), "list.txt", "-o", "-",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string shown;
  char buffer[256];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  waitpid(child, status, 0);
  close(terminal);
  return shown;
}

// Where standard error is a terminal the trying shows how far it has come,
// and clears the line at its end, wherever standard output goes; where it
// is not, it shows nothing, even with standard output on a terminal.
TEST_F(CheckToolTest, ProgressOnATerminalOnly) {
  if (emulated()) GTEST_SKIP() << "a terminal for the native tool";
  ASSERT_GE(servers_.add("127.77.6.1", port_, B::kHttp), 0);
  ASSERT_GE(servers_.add("127.77.6.2", port_, B::kSilent), 0);
  servers_.start();
  writeFile(work_ / "list.txt", entry("127.77.6.1") + entry("127.77.6.2"));
  const std::string port = std::to_string(port_);
  // The list piped on (-o - | less): standard error alone on the terminal.
  int status = 0;
  const std::string shown =
      runOnTerminal(work_, port, STDOUT_FILENO, "out.txt", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_EQ(shown.find("\rproxysort: tried 0 of 2, 0 answered"), 0u) << shown;
  // A run shorter than the estimate's wait shows none.
  EXPECT_NE(shown.find("\rproxysort: tried 1 of 2, 1 answered"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find(", about "), std::string::npos) << shown;
  // Cleared: blanks over the last line, and back to its start.
  const std::size_t last = shown.rfind("\rproxysort: tried");
  const std::size_t width = shown.find('\r', last + 1) - last - 1;
  EXPECT_EQ(shown.substr(shown.size() - width - 2),
            "\r" + std::string(width, ' ') + "\r")
      << shown;
  EXPECT_EQ(readFile(work_ / "out.txt"), entry("127.77.6.1"));
  // Standard error to a log (2>log) and the list on the terminal: the log
  // stays empty.
  const std::string listShown =
      runOnTerminal(work_, port, STDERR_FILENO, "log.txt", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << listShown;
  EXPECT_EQ(readFile(work_ / "log.txt"), "");
  EXPECT_EQ(listShown.find("proxysort:"), std::string::npos) << listShown;
  // Neither a terminal: nothing.
  EXPECT_EQ(run(checkOptions() + "-c list.txt -o out.txt"), 0);
  EXPECT_EQ(stderr_, "");
}

// On a terminal 40 columns wide the line, estimate and all, is cut to 39,
// and so are the blanks that rewrite it: nothing wraps into stale lines.
TEST_F(CheckToolTest, ProgressFitsANarrowTerminal) {
  if (emulated()) GTEST_SKIP() << "a terminal for the native tool";
  ASSERT_GE(servers_.add("127.77.6.1", port_, B::kHttp), 0);
  std::string list = entry("127.77.6.1");
  // One at a time, each silent one takes the whole second: the run lasts
  // past the estimate's wait.
  for (const char* silent : {"127.77.6.2", "127.77.6.3", "127.77.6.4"}) {
    ASSERT_GE(servers_.add(silent, port_, B::kSilent), 0);
    list += entry(silent);
  }
  servers_.start();
  writeFile(work_ / "list.txt", list);
  int status = 0;
  const std::string shown = runOnTerminal(
      work_, std::to_string(port_), STDOUT_FILENO, "out.txt", &status, 40, "1");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  std::size_t widest = 0;
  for (std::size_t start = 0; start <= shown.size();) {
    const std::size_t end = std::min(shown.find('\r', start), shown.size());
    EXPECT_LE(end - start, 39u) << shown.substr(start, end - start);
    widest = std::max(widest, end - start);
    start = end + 1;
  }
  // The estimate came, and was cut.
  EXPECT_EQ(widest, 39u) << shown;
  EXPECT_EQ(readFile(work_ / "out.txt"), entry("127.77.6.1"));
}

// Entries that name a kind and credentials, under -l: each proxy tried in
// the kind its entry names (or in -c's KIND), offering the credentials;
// kept where they are taken, counted as asking for a password where not.
struct LoginCase : NamedRow {
  Behaviour behaviour;
  const char* entry;      // "{p}" stands for the proxy's address and port
  const char* arguments;  // "{web}" stands for the web server
  const char* written;    // the url line written, "{p}" as above; "" none
  bool password;          // counted as asking for a password
};

class CheckLoginTest : public CheckToolTest,
                       public ::testing::WithParamInterface<LoginCase> {
 protected:
  std::string filled(std::string text) const {
    const std::string proxy = proxyAddress(0) + ":" + std::to_string(port_);
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"{p}", proxy},
          {"{web}", web()}}) {
      if (const std::size_t at = text.find(mark); at != std::string::npos) {
        text.replace(at, mark.size(), value);
      }
    }
    return text;
  }
};

TEST_P(CheckLoginTest, TriesWithTheCredentialsGiven) {
  const LoginCase& row = GetParam();
  ASSERT_GE(servers_.add(proxyAddress(0), port_, row.behaviour), 0);
  servers_.start();
  writeFile(work_ / "list.txt", filled(row.entry) + "\n");
  EXPECT_EQ(run(checkOptions() + "-l -v --lf -f url " + filled(row.arguments) +
                " list.txt -o -"),
            0)
      << stderr_;
  const std::string written = filled(row.written);
  EXPECT_EQ(stdout_, written.empty() ? "" : written + "\n");
  EXPECT_EQ(stderr_.find("1 asked for a password") != std::string::npos,
            row.password)
      << stderr_;
  EXPECT_EQ(stderr_.find(kPretendPassword), std::string::npos) << stderr_;
}

INSTANTIATE_TEST_SUITE_P(
    Logins, CheckLoginTest,
    ::testing::Values(LoginCase{{"HttpBasic"},
                                B::kHttpWantsLogin,
                                "http://user:s3cret@{p}",
                                "-c",
                                "http://user:s3cret@{p}",
                                false},
                      LoginCase{{"HttpBasicAfterPort"},
                                B::kHttpWantsLogin,
                                "{p}:user:s3cret",
                                "--check-url=http://{web}/ok",
                                "http://user:s3cret@{p}",
                                false},
                      LoginCase{{"HttpBasicRefused"},
                                B::kHttpWantsLogin,
                                "http://user:wrong@{p}",
                                "-c",
                                "",
                                true},
                      LoginCase{{"HttpNoCredentials"},
                                B::kHttpWantsLogin,
                                "http://{p}",
                                "-c",
                                "",
                                true},
                      LoginCase{{"Socks5Login"},
                                B::kSocks5WantsLogin,
                                "socks5://user:s3cret@{p}",
                                "-c",
                                "socks5://user:s3cret@{p}",
                                false},
                      LoginCase{{"Socks5hLoginToUrl"},
                                B::kSocks5WantsLogin,
                                "socks5h://user:s3cret@{p}",
                                "--check-url=http://{web}/ok",
                                "socks5://user:s3cret@{p}",
                                false},
                      LoginCase{{"Socks5LoginKindGiven"},
                                B::kSocks5WantsLogin,
                                "{p}:user:s3cret",
                                "-c socks5",
                                "socks5://user:s3cret@{p}",
                                false},
                      LoginCase{{"Socks5LoginRefused"},
                                B::kSocks5WantsLogin,
                                "socks5://user:wrong@{p}",
                                "-c",
                                "",
                                true},
                      LoginCase{{"Socks5NamedNotTriedAsHttp"},
                                B::kSocks5,
                                "socks5://{p}",
                                "-c",
                                "socks5://{p}",
                                false},
                      LoginCase{{"Socks5KindGivenOverNamed"},
                                B::kSocks5,
                                "http://{p}",
                                "-c socks5",
                                "socks5://{p}",
                                false},
                      LoginCase{{"Socks4User"},
                                B::kSocks4WantsUser,
                                "socks4://user:x@{p}",
                                "--check-url=http://{web}/ok",
                                "socks4://user:x@{p}",
                                false},
                      LoginCase{{"Socks4aUserAlone"},
                                B::kSocks4WantsUser,
                                "socks4a://user@{p}",
                                "-c",
                                "socks4://user@{p}",
                                false},
                      LoginCase{{"Socks4UserRefused"},
                                B::kSocks4WantsUser,
                                "socks4://bob:x@{p}",
                                "-c",
                                "",
                                true}),
    RowName());

// Real proxies from the distribution: each kept while it reaches the local
// web server, dropped once it is stopped.
class RealProxyTest : public CheckToolTest {
 protected:
  // Starts `command` in the background; returns its process.
  pid_t startProgram(const std::vector<std::string>& command) {
    const pid_t child = fork();
    if (child == 0) {
      // Its messages are not the test's.
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      std::vector<char*> argv;
      for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
      }
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    return child;
  }
  static bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null")
                           .c_str()) == 0;
  }
  void stopProgram(pid_t child) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  // Starts tinyproxy on 127.77.8.1:port_ with `more` lines of config.
  pid_t startTinyproxy(const std::string& more = "") {
    const std::string config = (base_ / "tinyproxy.conf").string();
    writeFile(config, "Port " + std::to_string(port_) +
                          "\nListen 127.77.8.1\nTimeout 10\nMaxClients 16\n"
                          "Allow 127.0.0.0/8\nLogLevel Critical\n" +
                          more);
    return startProgram({"tinyproxy", "-d", "-c", config});
  }
  // Waits up to 5 s for address:port_ to take connections.
  bool listening(const char* address) {
    for (int wait = 0; wait < 500; ++wait) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port_);
      inet_pton(AF_INET, address, &a.sin_addr);
      const bool up =
          connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      close(fd);
      if (up) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Runs with `arguments`, then again once `proxy` is stopped; `line` is
  // the proxy's line when kept, its plain one unless given.
  void keptThenDropped(const char* address, pid_t proxy,
                       const std::string& arguments, std::string line = "") {
    if (line.empty()) line = entry(address);
    writeFile(work_ / "list.txt", entry(address));
    EXPECT_EQ(run(checkOptions() + arguments + " list.txt -o -"), 0) << stderr_;
    EXPECT_EQ(stdout_, line) << stderr_;
    stopProgram(proxy);
    EXPECT_EQ(run(checkOptions() + arguments + " list.txt -o -"), 0) << stderr_;
    EXPECT_EQ(stdout_, "");
  }
};

TEST_F(RealProxyTest, Tinyproxy) {
  if (!installed("tinyproxy")) GTEST_SKIP() << "tinyproxy not installed";
  servers_.start();
  const pid_t proxy = startTinyproxy();
  ASSERT_TRUE(listening("127.77.8.1"));
  keptThenDropped("127.77.8.1", proxy, "--check-url=http://" + web() + "/ok");
}

// tinyproxy without ConnectPort lines tunnels to every port.
TEST_F(RealProxyTest, TinyproxyTunnelsForProxychains) {
  if (!installed("tinyproxy")) GTEST_SKIP() << "tinyproxy not installed";
  servers_.start();
  const pid_t proxy = startTinyproxy();
  ASSERT_TRUE(listening("127.77.8.1"));
  keptThenDropped("127.77.8.1", proxy,
                  "-f proxychains --check-url=http://" + web() + "/ok",
                  "http 127.77.8.1 " + std::to_string(port_) + "\r\n");
}

// With its stock ConnectPort 443 it serves the page by GET, but tunnels
// nowhere proxychains could reach the web server.
TEST_F(RealProxyTest, TinyproxyTunnellingOnlyTo443) {
  if (!installed("tinyproxy")) GTEST_SKIP() << "tinyproxy not installed";
  servers_.start();
  const pid_t proxy = startTinyproxy("ConnectPort 443\n");
  ASSERT_TRUE(listening("127.77.8.1"));
  writeFile(work_ / "list.txt", entry("127.77.8.1"));
  const std::string url = " --check-url=http://" + web() + "/ok list.txt -o -";
  EXPECT_EQ(run(checkOptions() + "-f url" + url), 0) << stderr_;
  EXPECT_EQ(stdout_, "http://" + entry("127.77.8.1"));
  EXPECT_EQ(run(checkOptions() + "-f proxychains" + url), 0) << stderr_;
  EXPECT_EQ(stdout_, "");
  stopProgram(proxy);
}

// tinyproxy adds Via: anonymous to a judge; microsocks adds nothing:
// elite. Each reaches the judge from an address of its own.
TEST_F(RealProxyTest, JudgedAsTheyHide) {
  if (!installed("tinyproxy") || !installed("microsocks")) {
    GTEST_SKIP() << "tinyproxy or microsocks not installed";
  }
  servers_.start();
  const pid_t http = startTinyproxy("Bind 127.0.0.3\n");
  const pid_t socks = startProgram({"microsocks", "-i", "127.77.8.2", "-p",
                                    std::to_string(port_), "-b", "127.0.0.3"});
  ASSERT_TRUE(listening("127.77.8.1"));
  ASSERT_TRUE(listening("127.77.8.2"));
  writeFile(work_ / "list.txt", "http://" + entry("127.77.8.1") + "socks5://" +
                                    entry("127.77.8.2"));
  EXPECT_EQ(run(checkOptions() + "-l --lf -f csv --judge=http://" +
                withServers("{judge}") + "/ list.txt -o -"),
            0)
      << stderr_;
  stopProgram(http);
  stopProgram(socks);
  EXPECT_TRUE(matches(stdout_,
                      "address,port,kind,ms,anonymity\n"
                      "127.77.8.2," +
                          std::to_string(port_) +
                          ",socks5,*,elite\n"
                          "127.77.8.1," +
                          std::to_string(port_) + ",http,*,anonymous\n"))
      << stdout_;
}

TEST_F(RealProxyTest, Microsocks) {
  if (!installed("microsocks")) GTEST_SKIP() << "microsocks not installed";
  servers_.start();
  const pid_t proxy = startProgram(
      {"microsocks", "-i", "127.77.8.2", "-p", std::to_string(port_)});
  ASSERT_TRUE(listening("127.77.8.2"));
  keptThenDropped("127.77.8.2", proxy,
                  "-c socks5 --check-url=http://" + web() + "/ok");
}

// The same servers asking for a password: kept with the right one, counted
// as asking for one with another.
TEST_F(RealProxyTest, TinyproxyWithBasicAuth) {
  if (!installed("tinyproxy")) GTEST_SKIP() << "tinyproxy not installed";
  servers_.start();
  const pid_t proxy = startTinyproxy("BasicAuth user s3cret\n");
  ASSERT_TRUE(listening("127.77.8.1"));
  const std::string at = "@127.77.8.1:" + std::to_string(port_);
  writeFile(work_ / "list.txt",
            "http://user:s3cret" + at + " http://user:wrong" + at + "\n");
  EXPECT_EQ(run(checkOptions() + "-l -v --lf -f url --check-url=http://" +
                web() + "/ok list.txt -o -"),
            0)
      << stderr_;
  stopProgram(proxy);
  EXPECT_EQ(stdout_, "http://user:s3cret" + at + "\n") << stderr_;
  EXPECT_NE(stderr_.find("1 asked for a password"), std::string::npos)
      << stderr_;
}

TEST_F(RealProxyTest, MicrosocksWithLogin) {
  if (!installed("microsocks")) GTEST_SKIP() << "microsocks not installed";
  servers_.start();
  const pid_t proxy =
      startProgram({"microsocks", "-i", "127.77.8.2", "-p",
                    std::to_string(port_), "-u", "user", "-P", "s3cret"});
  ASSERT_TRUE(listening("127.77.8.2"));
  const std::string at = "@127.77.8.2:" + std::to_string(port_);
  writeFile(work_ / "list.txt",
            "socks5://user:s3cret" + at + " socks5://user:wrong" + at + "\n");
  EXPECT_EQ(run(checkOptions() + "-l -v --lf -f url --check-url=http://" +
                web() + "/ok list.txt -o -"),
            0)
      << stderr_;
  stopProgram(proxy);
  EXPECT_EQ(stdout_, "socks5://user:s3cret" + at + "\n") << stderr_;
  EXPECT_NE(stderr_.find("1 asked for a password"), std::string::npos)
      << stderr_;
}

// Real servers of two kinds side by side, tried in every kind: each kept
// with its own, microsocks after it closed on the HTTP request and then
// chose "no authentication" from the longer greeting.
TEST_F(RealProxyTest, AnyKindTellsTinyproxyFromMicrosocks) {
  if (!installed("tinyproxy") || !installed("microsocks")) {
    GTEST_SKIP() << "tinyproxy or microsocks not installed";
  }
  servers_.start();
  const pid_t http = startTinyproxy();
  const pid_t socks = startProgram(
      {"microsocks", "-i", "127.77.8.2", "-p", std::to_string(port_)});
  ASSERT_TRUE(listening("127.77.8.1"));
  ASSERT_TRUE(listening("127.77.8.2"));
  writeFile(work_ / "list.txt", entry("127.77.8.1") + entry("127.77.8.2"));
  EXPECT_EQ(run(checkOptions() + "-c any -f url --check-url=http://" + web() +
                "/ok list.txt -o -"),
            0)
      << stderr_;
  const std::string port = std::to_string(port_);
  EXPECT_EQ(stdout_, "socks5://127.77.8.2:" + port +
                         "\r\nhttp://127.77.8.1:" + port + "\r\n");
  stopProgram(http);
  stopProgram(socks);
}

// "*" in the port list with -c: each proxy is tried on its own port. One
// proxy listens on a second port only, and is listed on both: only its
// entry on that port is kept.
TEST_F(CheckToolTest, EveryPortTriesEachProxyOnItsOwnPort) {
  const std::uint16_t other = PretendProxies::freePort();
  ASSERT_NE(other, port_);
  ASSERT_GE(servers_.add("127.77.2.1", port_, B::kHttp), 0);
  ASSERT_GE(servers_.add("127.77.2.2", other, B::kHttp), 0);
  ASSERT_GE(servers_.add("127.77.2.3", other, B::kHttp), 0);
  servers_.start();
  const std::string p = std::to_string(port_);
  const std::string q = std::to_string(other);
  writeFile(work_ / "list.txt", "127.77.2.1:" + p + " 127.77.2.2:" + q +
                                    " 127.77.2.3:" + p + " 127.77.2.3:0" + q +
                                    " 127.77.2.1:" + p + "\n");
  const struct {
    const char* name;
    std::string arguments;
    std::string expected;
  } kRows[] = {
      {"Plain", "",
       "127.77.2.3:" + q + "\r\n127.77.2.2:" + q + "\r\n127.77.2.1:" + p +
           "\r\n127.77.2.1:" + p + "\r\n"},
      {"EachOnceUrlLf", "-u -f url --lf ",
       "http://127.77.2.3:" + q + "\nhttp://127.77.2.2:" + q +
           "\nhttp://127.77.2.1:" + p + "\n"},
  };
  const std::string options = "-c -p '*' --private -t " +
                              std::to_string(kPretendTimeout.count() / 1000.0) +
                              " ";
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(run(options + row.arguments + "list.txt -o -"), 0) << stderr_;
    EXPECT_EQ(stdout_, row.expected);
    EXPECT_EQ(stderr_, "");
  }
}

}  // namespace
}  // namespace proxysort

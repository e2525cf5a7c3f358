#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

// Arguments that run the tool, and what the run reads and writes.
struct RunCase : NamedRow {
  std::vector<std::string> args;
  std::vector<std::string> inputs;
  std::string output;
  bool unique;
  bool verbose;
  std::vector<std::uint16_t> ports;  // the groups' ports, in order
};

class RunFlagsTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunFlagsTest, FillsOptions) {
  const RunCase& row = GetParam();
  Options options;
  std::string message;
  ASSERT_EQ(readFlags(row.args, &options, &message), -1) << message;
  EXPECT_EQ(options.inputs, row.inputs);
  EXPECT_EQ(options.output, row.output);
  EXPECT_EQ(options.rules.unique, row.unique);
  EXPECT_EQ(options.verbose, row.verbose);
  std::vector<std::uint16_t> ports;
  for (const PortGroup& group : options.groups) ports.push_back(group.port);
  EXPECT_EQ(ports, row.ports);
}

const std::vector<std::uint16_t> kDefault = {8080, 80, 3128};

INSTANTIATE_TEST_SUITE_P(
    Flags, RunFlagsTest,
    ::testing::Values(RunCase{{"Nothing"},
                              {},
                              {"incoming.txt"},
                              "New_proxy_list.txt",
                              false,
                              false,
                              kDefault},
                      RunCase{{"InputsInOrderAroundOptions"},
                              {"b.txt", "-u", "a.txt", "-v", "c.txt"},
                              {"b.txt", "a.txt", "c.txt"},
                              "New_proxy_list.txt",
                              true,
                              true,
                              kDefault},
                      RunCase{{"ShortOptionsJoined"},
                              {"-uv", "x/y.txt"},
                              {"x/y.txt"},
                              "x/New_proxy_list.txt",
                              true,
                              true,
                              kDefault},
                      RunCase{{"OutputJoinedToCluster"},
                              {"-vuo", "out.txt", "a"},
                              {"a"},
                              "out.txt",
                              true,
                              true,
                              kDefault},
                      RunCase{{"LongAbbreviations"},
                              {"--uni", "--verb", "--po=1080", "--outp", "o"},
                              {"incoming.txt"},
                              "o",
                              true,
                              true,
                              {1080}},
                      RunCase{{"LastOutputWins"},
                              {"-o", "a", "-o", "b"},
                              {"incoming.txt"},
                              "b",
                              false,
                              false,
                              kDefault},
                      RunCase{{"StandardInputFirst"},
                              {"-", "a.txt"},
                              {"-", "a.txt"},
                              "-",
                              false,
                              false,
                              kDefault},
                      RunCase{{"StandardInputLater"},
                              {"a.txt", "-"},
                              {"a.txt", "-"},
                              "New_proxy_list.txt",
                              false,
                              false,
                              kDefault},
                      RunCase{{"DashDashEndsOptions"},
                              {"--", "-v", "--help"},
                              {"-v", "--help"},
                              "New_proxy_list.txt",
                              false,
                              false,
                              kDefault},
                      RunCase{{"OutputNamedDash"},
                              {"--output=-", "a"},
                              {"a"},
                              "-",
                              false,
                              false,
                              kDefault},
                      RunCase{{"LastPortListWins"},
                              {"-p", "80", "-p3128*,1"},
                              {"incoming.txt"},
                              "New_proxy_list.txt",
                              false,
                              false,
                              {3128, 1}}),
    RowName());

// --sort's orders, and where each is allowed.
struct SortCase : NamedRow {
  std::vector<std::string> args;
  bool byTime;
};

class SortFlagsTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortFlagsTest, ReadsTheOrder) {
  const SortCase& row = GetParam();
  Options options;
  std::string message;
  ASSERT_EQ(readFlags(row.args, &options, &message), -1) << message;
  EXPECT_EQ(options.rules.byTime, row.byTime);
}

INSTANTIATE_TEST_SUITE_P(
    Sort, SortFlagsTest,
    ::testing::Values(
        SortCase{{"AddressByDefault"}, {"-c"}, false},
        SortCase{{"AddressWithoutCheck"}, {"--sort=address"}, false},
        SortCase{{"TimeWithCheck"}, {"-c", "--sort=time"}, true},
        SortCase{{"TimeBeforeCheck"}, {"--sort", "time", "-c"}, true},
        SortCase{{"TimeWithCheckUrl"},
                 {"--sort=time", "--check-url=http://site.test/"},
                 true},
        SortCase{
            {"LastOrderWins"}, {"-c", "--sort=time", "--sort=address"}, false}),
    RowName());

// proxychains tunnels to every host: its lines ask HTTP proxies to tunnel.
struct TunnelFlagCase : NamedRow {
  std::vector<std::string> args;
  bool tunnel;
};

class TunnelFlagsTest : public ::testing::TestWithParam<TunnelFlagCase> {};

TEST_P(TunnelFlagsTest, TunnelsForProxychainsAlone) {
  const TunnelFlagCase& row = GetParam();
  Options options;
  std::string message;
  ASSERT_EQ(readFlags(row.args, &options, &message), -1) << message;
  EXPECT_EQ(options.checkRules.tunnel, row.tunnel);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TunnelFlagsTest,
    ::testing::Values(
        TunnelFlagCase{{"Plain"}, {"-c"}, false},
        TunnelFlagCase{{"Url"}, {"-c", "-f", "url"}, false},
        TunnelFlagCase{{"Proxychains"}, {"-f", "proxychains", "-c"}, true},
        TunnelFlagCase{
            {"ProxychainsAnyKind"}, {"-c", "any", "-f", "proxychains"}, true},
        TunnelFlagCase{{"LastFormatWins"},
                       {"-f", "proxychains", "-f", "csv", "-c"},
                       false}),
    RowName());

// --judge is the check URL, read as a judge; --expect the text its page
// must hold; --anonymity the least a proxy must hide.
struct PageFlagCase : NamedRow {
  std::vector<std::string> args;
  bool judge;
  PageRule::By by;
  Anonymity atLeast = Anonymity::kUnjudged;
};

class PageFlagsTest : public ::testing::TestWithParam<PageFlagCase> {};

TEST_P(PageFlagsTest, ReadsWhatThePageMustBe) {
  const PageFlagCase& row = GetParam();
  Options options;
  std::string message;
  ASSERT_EQ(readFlags(row.args, &options, &message), -1) << message;
  EXPECT_TRUE(options.check);
  EXPECT_TRUE(options.checkRules.hasUrl);
  EXPECT_EQ(options.checkRules.judge, row.judge);
  EXPECT_EQ(options.rules.judged, row.judge);
  EXPECT_EQ(options.checkRules.page.by, row.by);
  EXPECT_EQ(options.checkRules.atLeast, row.atLeast);
  EXPECT_EQ(options.rules.atLeast, row.atLeast);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageFlagsTest,
    ::testing::Values(PageFlagCase{{"UrlFetchedDirectly"},
                                   {"--check-url=http://site.test/"},
                                   false,
                                   PageRule::By::kAnyOk},
                      PageFlagCase{{"ExpectedText"},
                                   {"--expect=Example Domain",
                                    "--check-url=http://site.test/"},
                                   false,
                                   PageRule::By::kExpect},
                      PageFlagCase{{"Judge"},
                                   {"--judge=http://judge.test/azenv.php"},
                                   true,
                                   PageRule::By::kAnyOk},
                      PageFlagCase{{"JudgeAnonymousOrBetter"},
                                   {"--anonymity=anonymous",
                                    "--judge=http://judge.test/"},
                                   true,
                                   PageRule::By::kAnyOk,
                                   Anonymity::kAnonymous}),
    RowName());

TEST(Flags, LenientInEverySpelling) {
  for (const char* flag : {"-l", "--lenient", "--len", "-ul"}) {
    Options options;
    std::string message;
    const std::vector<std::string> args = {flag, "list.txt"};
    ASSERT_EQ(readFlags(args, &options, &message), -1) << flag;
    EXPECT_TRUE(options.rules.lenient) << flag;
  }
  Options options;
  std::string message;
  ASSERT_EQ(readFlags(std::vector<std::string>{"a"}, &options, &message), -1);
  EXPECT_FALSE(options.rules.lenient);
}

// Arguments that end the tool before it opens anything.
struct StopCase : NamedRow {
  std::vector<std::string> args;
  int status;
  std::string message;  // its first line
};

class StopFlagsTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopFlagsTest, GivesStatusAndMessage) {
  const StopCase& row = GetParam();
  Options options;
  std::string message;
  EXPECT_EQ(readFlags(row.args, &options, &message), row.status);
  EXPECT_EQ(message.substr(0, message.find('\n')), row.message);
  if (row.status == kExitUsage) {
    EXPECT_EQ(message.substr(message.find('\n')),
              "\nTry 'proxysort --help' for more information.\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, StopFlagsTest,
    ::testing::Values(
        StopCase{{"Help"},
                 {"a.txt", "--help"},
                 0,
                 "Usage: proxysort [OPTION]... [INPUT]..."},
        StopCase{{"HelpAbbreviated"},
                 {"--he"},
                 0,
                 "Usage: proxysort [OPTION]... [INPUT]..."},
        StopCase{{"Version"}, {"--version"}, 0, "proxysort " PROXYSORT_VERSION},
        StopCase{{"UnknownLong"},
                 {"--foo"},
                 2,
                 "proxysort: unrecognized option '--foo'"},
        StopCase{{"UnknownLongWithValue"},
                 {"--foo=1"},
                 2,
                 "proxysort: unrecognized option '--foo=1'"},
        StopCase{
            {"UnknownShort"}, {"-y"}, 2, "proxysort: invalid option -- 'y'"},
        StopCase{{"UnknownShortInCluster"},
                 {"--verbose", "-uy"},
                 2,
                 "proxysort: invalid option -- 'y'"},
        StopCase{{"UnknownShortFirstInCluster"},
                 {"--verbose", "-yu"},
                 2,
                 "proxysort: invalid option -- 'y'"},
        StopCase{{"Ambiguous"},
                 {"--ver"},
                 2,
                 "proxysort: option '--ver' is ambiguous; possibilities: "
                 "'--verbose' '--version'"},
        StopCase{{"ShortWithoutArgument"},
                 {"-p"},
                 2,
                 "proxysort: option requires an argument -- 'p'"},
        StopCase{{"LongWithoutArgument"},
                 {"a", "--output"},
                 2,
                 "proxysort: option '--output' requires an argument"},
        StopCase{{"AbbreviatedWithoutArgument"},
                 {"--out"},
                 2,
                 "proxysort: option '--output' requires an argument"},
        StopCase{{"ArgumentNotAllowed"},
                 {"--unique=yes"},
                 2,
                 "proxysort: option '--unique' doesn't allow an argument"},
        StopCase{{"WrongPortList"},
                 {"-p", "80,080"},
                 2,
                 "proxysort: '080' in the port list has a leading zero"},
        StopCase{{"EmptyPortList"},
                 {"--ports="},
                 2,
                 "proxysort: the port list is empty"},
        StopCase{{"CheckUrlLocalhost"},
                 {"--check-url=http://localhost/", "-c"},
                 2,
                 "proxysort: the check URL's host 'localhost' names the "
                 "proxy's own machine; --private allows it"}),
    RowName());

// A check URL's host that proxies may be asked for, however the flags fall.
struct UrlHostCase : NamedRow {
  std::vector<std::string> args;
};

class UrlHostFlagsTest : public ::testing::TestWithParam<UrlHostCase> {};

TEST_P(UrlHostFlagsTest, Runs) {
  Options options;
  std::string message;
  EXPECT_EQ(readFlags(GetParam().args, &options, &message), -1) << message;
  EXPECT_TRUE(options.checkRules.hasUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, UrlHostFlagsTest,
    ::testing::Values(
        UrlHostCase{{"LoopbackPrivateAfter"},
                    {"--check-url=http://127.0.0.1:8080/ok", "--private"}},
        UrlHostCase{{"LoopbackPrivateBefore"},
                    {"--private", "--check-url=http://127.0.0.1:8080/ok"}},
        UrlHostCase{{"LocalhostPrivate"},
                    {"--check-url=http://localhost/", "--private"}},
        UrlHostCase{{"PublicAddress"}, {"--check-url=http://8.8.8.8/"}},
        UrlHostCase{{"Name"}, {"-c", "--check-url=https://example.com"}},
        UrlHostCase{{"NameEndingInLettersAndDigits"},
                    {"--check-url=http://a.b1/"}}),
    RowName());

}  // namespace
}  // namespace proxysort

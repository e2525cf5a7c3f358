// Command lines end to end: what a user types, and what they see after.

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "testing/named_row.h"
#include "testing/tool_test.h"
#include "testing/url_host_messages.h"

namespace proxysort {
namespace {

// One command line: the folder before, standard input, and what the user
// sees after: the exit status, both streams (patterns, matched whole, "*"
// for any text, with CR dropped from help text and messages) and every file,
// byte for byte.
struct CommandCase : NamedRow {
  std::string arguments;
  Tree before;
  std::string input;
  int status;
  std::string output;  // standard output, a pattern
  std::string errors;  // standard error, a pattern
  Tree after;
};

class CommandLineTest : public ToolTest,
                        public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLineTest, DoesWhatItsUserMeans) {
  const CommandCase& row = GetParam();
  makeTree(work_, row.before);
  // Wine turns the arguments into UTF-16 by the locale's character set.
  EXPECT_EQ(runPiped(row.arguments, row.input, "LC_ALL=C.UTF-8 "), row.status);
  // A list (a pattern with CR LF in it) is matched byte for byte; help and
  // version text without the CR that Windows adds.
  const std::string output =
      row.output.find('\r') != std::string::npos ? stdout_ : withoutCr(stdout_);
  EXPECT_TRUE(matches(output, row.output)) << "standard output:\n" << stdout_;
  EXPECT_TRUE(matches(withoutCr(stderr_), row.errors)) << "standard error:\n"
                                                       << stderr_;
  EXPECT_EQ(readTree(work_), row.after);
}

const std::string kOld = "192.0.2.99:80\r\n";
const std::string kTryHelp = "Try 'proxysort --help' for more information.\n";

// Two lists as people keep them: one repeat inside a list, one across them.
const std::string kMonday = "192.0.2.1:8080 192.0.2.2:80\n192.0.2.1:8080\n";
const std::string kTuesday = "192.0.2.2:80@x 192.0.2.3:3128\r\n";
const std::string kBoth =
    "192.0.2.1:8080\r\n192.0.2.1:8080\r\n192.0.2.2:80\r\n192.0.2.2:80\r\n"
    "192.0.2.3:3128\r\n";
const std::string kBothOnce =
    "192.0.2.1:8080\r\n192.0.2.2:80\r\n192.0.2.3:3128\r\n";

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        CommandCase{
            {"NoOperandsAsAlways"},
            "",
            {{"incoming.txt", "192.0.2.1:3128 192.0.2.2:8080\n"},
             {"New_proxy_list.txt", kOld}},
            "",
            0,
            "",
            "",
            {{"incoming.txt", "192.0.2.1:3128 192.0.2.2:8080\n"},
             {"New_proxy_list.txt", "192.0.2.2:8080\r\n192.0.2.1:3128\r\n"}}},
        CommandCase{{"HelpTouchesNothing"},
                    "--help",
                    {{"New_proxy_list.txt", kOld}},
                    "",
                    0,
                    "Usage: proxysort [OPTION]... [INPUT]...\n*"
                    "Default: 8080*,80*,3128*\n*See * for the list format "
                    "and the messages.\n",
                    "",
                    {{"New_proxy_list.txt", kOld}}},
        CommandCase{
            {"ShortHelp"}, "-h", {}, "", 0, "Usage: proxysort *", "", {}},
        // The limit is the unsigned 32-bit one, not the signed.
        CommandCase{{"HelpNamesTheTextLimit"},
                    "--help",
                    {},
                    "",
                    0,
                    "*up to 4294967295\nbytes of entries*",
                    "",
                    {}},
        CommandCase{{"VersionTouchesNothing"},
                    "--version",
                    {{"New_proxy_list.txt", kOld}},
                    "",
                    0,
                    "proxysort " PROXYSORT_VERSION "\n",
                    "",
                    {{"New_proxy_list.txt", kOld}}},
        CommandCase{
            {"UnknownOption"},
            "--foo",
            {{"incoming.txt", "192.0.2.1:80\n"}, {"New_proxy_list.txt", kOld}},
            "",
            2,
            "",
            "proxysort: unrecognized option '--foo'\n" + kTryHelp,
            {{"incoming.txt", "192.0.2.1:80\n"}, {"New_proxy_list.txt", kOld}}},
        CommandCase{{"UnknownShortOptionAfterOperand"},
                    "incoming.txt -y",
                    {{"incoming.txt", "192.0.2.1:80\n"}},
                    "",
                    2,
                    "",
                    "proxysort: invalid option -- 'y'\n" + kTryHelp,
                    {{"incoming.txt", "192.0.2.1:80\n"}}},
        CommandCase{{"AmbiguousAbbreviation"},
                    "--ver",
                    {},
                    "",
                    2,
                    "",
                    "proxysort: option '--ver' is ambiguous; possibilities: "
                    "'--verbose' '--version'\n" +
                        kTryHelp,
                    {}},
        CommandCase{
            {"OutputWithoutName"},
            "a.txt -o",
            {{"a.txt", "192.0.2.1:80\n"}},
            "",
            2,
            "",
            "proxysort: option requires an argument -- 'o'\n" + kTryHelp,
            {{"a.txt", "192.0.2.1:80\n"}}},
        CommandCase{{"DashDashThenDashFile"},
                    "-- -x",
                    {{"-x", "192.0.2.1:80\n"}},
                    "",
                    0,
                    "",
                    "",
                    {{"-x", "192.0.2.1:80\n"},
                     {"New_proxy_list.txt", "192.0.2.1:80\r\n"}}},
        CommandCase{{"FilterThroughPipes"},
                    "- -o -",
                    {{"New_proxy_list.txt", kOld}},
                    "192.0.2.1:3128\r\n192.0.2.2:80 x:80\n192.0.2.3:80",
                    0,
                    "192.0.2.3:80\r\n192.0.2.2:80\r\n192.0.2.1:3128\r\n",
                    "",
                    {{"New_proxy_list.txt", kOld}}},
        CommandCase{{"DashAloneWritesStandardOutput"},
                    "-",
                    {},
                    "192.0.2.1:8080",
                    0,
                    "192.0.2.1:8080\r\n",
                    "",
                    {}},
        CommandCase{{"ListBesideInputInSubfolder"},
                    "lists/today.txt",
                    {{"lists/today.txt", "192.0.2.1:80\n"},
                     {"New_proxy_list.txt", kOld}},
                    "",
                    0,
                    "",
                    "",
                    {{"lists", kFolder},
                     {"lists/today.txt", "192.0.2.1:80\n"},
                     {"lists/New_proxy_list.txt", "192.0.2.1:80\r\n"},
                     {"New_proxy_list.txt", kOld}}},
        CommandCase{{"ListBesideInputTwoFoldersDown"},
                    "a/b/in.txt",
                    {{"a/b/in.txt", "192.0.2.1:80\n"}},
                    "",
                    0,
                    "",
                    "",
                    {{"a", kFolder},
                     {"a/b", kFolder},
                     {"a/b/in.txt", "192.0.2.1:80\n"},
                     {"a/b/New_proxy_list.txt", "192.0.2.1:80\r\n"}}},
        CommandCase{{"MissingNamedInputCreatesNothing"},
                    "nothere.txt",
                    {{"New_proxy_list.txt", kOld}},
                    "",
                    1,
                    "",
                    "proxysort: nothere.txt: *\n",
                    {{"New_proxy_list.txt", kOld}}},
        CommandCase{{"DefaultNameGivenIsNotCreated"},
                    "incoming.txt",
                    {},
                    "",
                    1,
                    "",
                    "proxysort: incoming.txt: *\n",
                    {}}),
    RowName());

// `arguments` name in.txt as the input and out.txt as the output.
CommandCase outputSpelled(const char* name, const char* arguments) {
  return {{name},
          arguments,
          {{"in.txt", "192.0.2.1:80\n"}},
          "",
          0,
          "",
          "",
          {{"in.txt", "192.0.2.1:80\n"}, {"out.txt", "192.0.2.1:80\r\n"}}};
}

// -o in every spelling, and an output that is one of the inputs.
INSTANTIATE_TEST_SUITE_P(
    Output, CommandLineTest,
    ::testing::Values(
        outputSpelled("ShortSeparate", "in.txt -o out.txt"),
        outputSpelled("ShortJoined", "-oout.txt in.txt"),
        outputSpelled("LongSeparate", "--output out.txt in.txt"),
        outputSpelled("LongJoined", "in.txt --output=out.txt"),
        outputSpelled("LongAbbreviated", "in.txt --out=out.txt"),
        CommandCase{{"StandardInputToNamedOutput"},
                    "-v - -o out.txt",
                    {},
                    "192.0.2.1:8080 abc",
                    0,
                    "",
                    "proxysort: standard input: 2 entries read\n*",
                    {{"out.txt", "192.0.2.1:8080\r\n"}}},
        CommandCase{{"SameFileInAndOut"},
                    "list.txt -o list.txt",
                    {{"list.txt", "192.0.2.1:3128\n192.0.2.2:80@x\n"}},
                    "",
                    0,
                    "",
                    "",
                    {{"list.txt", "192.0.2.2:80\r\n192.0.2.1:3128\r\n"}}},
        CommandCase{{"OutputIsTheSecondInput"},
                    "monday.txt tuesday.txt -o tuesday.txt",
                    {{"monday.txt", kMonday}, {"tuesday.txt", kTuesday}},
                    "",
                    0,
                    "",
                    "",
                    {{"monday.txt", kMonday}, {"tuesday.txt", kBoth}}}),
    RowName());

// Several lists read as one: dropped onto the Windows program, typed, or
// piped in among files.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CommandLineTest,
    ::testing::Values(
        CommandCase{{"TwoDroppedListsMergeBesideTheFirst"},
                    "monday.txt tuesday.txt",
                    {{"monday.txt", kMonday}, {"tuesday.txt", kTuesday}},
                    "",
                    0,
                    "",
                    "",
                    {{"monday.txt", kMonday},
                     {"tuesday.txt", kTuesday},
                     {"New_proxy_list.txt", kBoth}}},
        CommandCase{{"ThreeDroppedListsOneNamedInRussian"},
                    "'lists/понедельник.txt' lists/b.txt other/c.txt",
                    {{"lists/понедельник.txt", kMonday},
                     {"lists/b.txt", kTuesday},
                     {"other/c.txt", "192.0.2.4:8080\n"}},
                    "",
                    0,
                    "",
                    "",
                    {{"lists", kFolder},
                     {"lists/понедельник.txt", kMonday},
                     {"lists/b.txt", kTuesday},
                     {"lists/New_proxy_list.txt", "192.0.2.4:8080\r\n" + kBoth},
                     {"other", kFolder},
                     {"other/c.txt", "192.0.2.4:8080\n"}}},
        CommandCase{
            {"SecondOperandIsAnInputNeverAnOutput"},
            "in.txt out.txt",
            {{"in.txt", "192.0.2.1:80\n"}, {"New_proxy_list.txt", kOld}},
            "",
            1,
            "",
            "proxysort: out.txt: *\n",
            {{"in.txt", "192.0.2.1:80\n"}, {"New_proxy_list.txt", kOld}}},
        CommandCase{{"EveryMissingInputReported"},
                    "a.txt gone.txt b.txt lost.txt",
                    {{"a.txt", kMonday},
                     {"b.txt", kTuesday},
                     {"New_proxy_list.txt", kOld}},
                    "",
                    1,
                    "",
                    "proxysort: gone.txt: *\nproxysort: lost.txt: *\n",
                    {{"a.txt", kMonday},
                     {"b.txt", kTuesday},
                     {"New_proxy_list.txt", kOld}}},
        CommandCase{{"StandardInputAmongFiles"},
                    "a.txt - b.txt",
                    {{"a.txt", "192.0.2.1:80"}, {"b.txt", "192.0.2.3:80"}},
                    "192.0.2.2:80",
                    0,
                    "",
                    "",
                    {{"a.txt", "192.0.2.1:80"},
                     {"b.txt", "192.0.2.3:80"},
                     {"New_proxy_list.txt",
                      "192.0.2.3:80\r\n192.0.2.2:80\r\n192.0.2.1:80\r\n"}}},
        // The end of a file ends its last entry: the two do not join.
        CommandCase{
            {"EntriesDoNotSpanInputs"},
            "a.txt b.txt -o -",
            {{"a.txt", "192.0.2.1:80"}, {"b.txt", "80 192.0.2.2:3128"}},
            "",
            0,
            "192.0.2.1:80\r\n192.0.2.2:3128\r\n",
            "",
            {{"a.txt", "192.0.2.1:80"}, {"b.txt", "80 192.0.2.2:3128"}}},
        // Each file is read on its own terms: a UTF-16 list after a plain
        // one, an end mark in the first that does not end the second.
        CommandCase{{"EachInputItsOwnEncodingAndEnd"},
                    "a.txt b.txt -o -",
                    {{"a.txt", "192.0.2.1:80\x1a 192.0.2.9:80"},
                     {"b.txt", std::string("\xFF\xFE"
                                           "1\0.\0"
                                           "2\0.\0"
                                           "3\0.\0"
                                           "4\0:\0"
                                           "8\0"
                                           "0\0",
                                           22)}},
                    "",
                    0,
                    "192.0.2.1:80\r\n1.2.3.4:80\r\n",
                    "",
                    {{"a.txt", "192.0.2.1:80\x1a 192.0.2.9:80"},
                     {"b.txt", std::string("\xFF\xFE"
                                           "1\0.\0"
                                           "2\0.\0"
                                           "3\0.\0"
                                           "4\0:\0"
                                           "8\0"
                                           "0\0",
                                           22)}}},
        CommandCase{{"RepeatsStayWithoutUnique"},
                    "monday.txt tuesday.txt -o -",
                    {{"monday.txt", kMonday}, {"tuesday.txt", kTuesday}},
                    "",
                    0,
                    kBoth,
                    "",
                    {{"monday.txt", kMonday}, {"tuesday.txt", kTuesday}}},
        CommandCase{{"UniqueAcrossInputs"},
                    "-u monday.txt tuesday.txt -o -",
                    {{"monday.txt", kMonday}, {"tuesday.txt", kTuesday}},
                    "",
                    0,
                    kBothOnce,
                    "",
                    {{"monday.txt", kMonday}, {"tuesday.txt", kTuesday}}},
        CommandCase{{"UniqueSameListTwice"},
                    "--unique monday.txt monday.txt -o -",
                    {{"monday.txt", kMonday}},
                    "",
                    0,
                    "192.0.2.1:8080\r\n192.0.2.2:80\r\n",
                    "",
                    {{"monday.txt", kMonday}}}),
    RowName());

// Entries on 8000, 80 and 8080, by the groups a user chooses.
const std::string kPorts =
    "192.0.2.1:8000 192.0.2.2:80 192.0.2.3:8080 192.0.2.4:080@x "
    "192.0.2.5:80,US "
    "192.0.2.6:3128 192.0.2.7:1080\n";

INSTANTIATE_TEST_SUITE_P(
    Ports, CommandLineTest,
    ::testing::Values(
        // A port text of ten digits or more names no port, whatever its
        // count would be modulo 2^32.
        CommandCase{{"TenDigitPortTakenByNone"},
                    "-p 80 - -o -",
                    {},
                    "192.0.2.1:4294967376\n192.0.2.2:80\n",
                    0,
                    "192.0.2.2:80\r\n",
                    "",
                    {}},
        CommandCase{{"DefaultGroupsTake8000As80"},
                    "- -o -",
                    {},
                    kPorts,
                    0,
                    "192.0.2.3:8080\r\n192.0.2.5:80\r\n192.0.2.2:80\r\n"
                    "192.0.2.1:80\r\n192.0.2.6:3128\r\n",
                    "",
                    {}},
        CommandCase{{"ExactPortLeaves8000And8080"},
                    "-p 80 - -o -",
                    {},
                    kPorts,
                    0,
                    "192.0.2.5:80\r\n192.0.2.4:80\r\n192.0.2.2:80\r\n",
                    "",
                    {}},
        CommandCase{{"DefaultSpelledOutGivesTheDefault"},
                    "--ports='8080*,80*,3128*' - -o -",
                    {},
                    kPorts,
                    0,
                    "192.0.2.3:8080\r\n192.0.2.5:80\r\n192.0.2.2:80\r\n"
                    "192.0.2.1:80\r\n192.0.2.6:3128\r\n",
                    "",
                    {}},
        CommandCase{{"ListOrderIsOutputOrder"},
                    "-p 1080,3128,8000,80* - -o -",
                    {},
                    kPorts,
                    0,
                    "192.0.2.7:1080\r\n192.0.2.6:3128\r\n192.0.2.1:8000\r\n"
                    "192.0.2.5:80\r\n192.0.2.3:80\r\n192.0.2.2:80\r\n",
                    "",
                    {}},
        CommandCase{{"WrongListOpensNothing"},
                    "-p 8080,0 in.txt",
                    {},
                    "",
                    2,
                    "",
                    "proxysort: '0' in the port list is not a port from 1 to "
                    "65535\n" +
                        kTryHelp,
                    {}}),
    RowName());

// --verbose: each entry read is written or dropped, once.
INSTANTIATE_TEST_SUITE_P(
    Summary, CommandLineTest,
    ::testing::Values(
        CommandCase{
            {"VerboseCountsEveryEntry"},
            "--verbose",
            {{"incoming.txt",
              "192.0.2.1:8080 192.0.2.2:80800 192.0.2.3:8000@x "
              "192.0.2.4:3128 abc:80 192.0.2.5 192.0.2.6:1080 "
              "192.0.2.7:443 1.2.3:80 1.2.3.4.5:8080\n"}},
            "",
            0,
            "",
            "proxysort: incoming.txt: 10 entries read\n"
            "proxysort: written: 2 on 8080, 1 on 80, 1 on 3128\n"
            "proxysort: dropped: 2 not an address, 2 on another port, 2 "
            "with an unreadable address\n",
            {{"incoming.txt",
              "192.0.2.1:8080 192.0.2.2:80800 192.0.2.3:8000@x "
              "192.0.2.4:3128 abc:80 192.0.2.5 192.0.2.6:1080 "
              "192.0.2.7:443 1.2.3:80 1.2.3.4.5:8080\n"},
             {"New_proxy_list.txt",
              "192.0.2.2:8080\r\n192.0.2.1:8080\r\n192.0.2.3:80\r\n"
              "192.0.2.4:3128\r\n"}}},
        CommandCase{{"VerboseEmptyList"},
                    "-v",
                    {},
                    "",
                    0,
                    "",
                    "proxysort: incoming.txt: 0 entries read\n"
                    "proxysort: written: 0 on 8080, 0 on 80, 0 on 3128\n"
                    "proxysort: dropped: 0 not an address, 0 on another port, "
                    "0 with an unreadable address\n",
                    {{"incoming.txt", ""}, {"New_proxy_list.txt", ""}}},
        CommandCase{{"VerboseEachInputUniqueOwnPorts"},
                    "-uv -p 3128,80 monday.txt - tuesday.txt -o out.txt",
                    {{"monday.txt", kMonday}, {"tuesday.txt", kTuesday}},
                    "x 192.0.2.2:80",
                    0,
                    "",
                    "proxysort: monday.txt: 3 entries read\n"
                    "proxysort: standard input: 2 entries read\n"
                    "proxysort: tuesday.txt: 2 entries read\n"
                    "proxysort: written: 1 on 3128, 1 on 80\n"
                    "proxysort: dropped: 1 not an address, 2 on another port, "
                    "0 with an unreadable address, 2 repeated\n",
                    {{"monday.txt", kMonday},
                     {"tuesday.txt", kTuesday},
                     {"out.txt", "192.0.2.3:3128\r\n192.0.2.2:80\r\n"}}},
        // The summary tells of a list written; this one was not.
        CommandCase{{"NoSummaryAfterFailedWrite"},
                    "-v",
                    {{"incoming.txt", "192.0.2.1:80\n"},
                     {"New_proxy_list.txt", kFolder}},
                    "",
                    1,
                    "",
                    "proxysort: New_proxy_list.txt: *\n",
                    {{"incoming.txt", "192.0.2.1:80\n"},
                     {"New_proxy_list.txt", kFolder}}},
        // Past the tables' old capacity of 99,999 entries, every entry is
        // read, and the counts still add up.
        CommandCase{{"StandardInputPastTheOldCapacity"},
                    "-v - -o out.txt",
                    {},
                    numberedEntries(100'000),
                    0,
                    "",
                    "proxysort: standard input: 100000 entries read\n"
                    "proxysort: written: 0 on 8080, 100000 on 80, 0 on 3128\n"
                    "proxysort: dropped: 0 not an address, 0 on another port, "
                    "0 with an unreadable address\n",
                    {{"out.txt", numberedList(100'000)}}},
        CommandCase{{"SeveralInputsPastTheOldCapacity"},
                    "-v a.txt b.txt -o -",
                    {{"a.txt", numberedEntries(60'000)},
                     {"b.txt", numberedEntries(40'001)}},
                    "",
                    0,
                    [] {
                      std::string list;
                      for (int i = 59'999; i >= 0; --i) {
                        list += numberedEntry(i);
                        if (i <= 40'000) list += numberedEntry(i);
                      }
                      return list;
                    }(),
                    "proxysort: a.txt: 60000 entries read\n"
                    "proxysort: b.txt: 40001 entries read\n"
                    "proxysort: written: 0 on 8080, 100001 on 80, 0 on 3128\n"
                    "proxysort: dropped: 0 not an address, 0 on another port, "
                    "0 with an unreadable address\n",
                    {{"a.txt", numberedEntries(60'000)},
                     {"b.txt", numberedEntries(40'001)}}}),
    RowName());

// Lists in the shapes that public proxy lists come in, with and without -l.
// The plain shapes read alike both ways; the others only with -l. The hint
// quotes no password: what -l would read as one shows as "***".
struct Shape {
  const char* name;
  std::string list;
  std::string hint;  // what the run says without -l
};

// The line that tells of entries only -l reads.
std::string hintLine(int count, const std::string& example) {
  return "proxysort: " + std::to_string(count) +
         (count == 1 ? " entry holds" : " entries hold") +
         " an address in another shape, such as '" + example + "'; -l reads " +
         (count == 1 ? "it\n" : "them\n");
}
const Shape kShapes[] = {
    {"Plain", "1.2.3.4:8080\n5.6.7.8:3128\n", ""},
    {"Annotated", "1.2.3.4:8080@US-elite\n5.6.7.8:3128@DE\n", ""},
    {"CsvRows", "1.2.3.4:8080,http,324,US\n5.6.7.8:3128,https,12,DE\n", ""},
    {"ColumnsWithAHeader",
     "PROXY COUNTRY SPEED\n1.2.3.4:8080 US 324\n5.6.7.8:3128 DE 12\n", ""},
    {"SchemeInFront", "http://1.2.3.4:8080\nsocks5://5.6.7.8:3128\n",
     hintLine(2, "http://1.2.3.4:8080")},
    {"MoreAfterThePort", "1.2.3.4:8080:Nigeria\n5.6.7.8:3128:user:pass\n",
     hintLine(2, "1.2.3.4:8080:Nigeria")},
    {"CredentialsInFront", "user:pass@1.2.3.4:8080\nu:p@5.6.7.8:3128\n",
     hintLine(2, "user:***@1.2.3.4:8080")},
};
constexpr const char* kShapeList = "1.2.3.4:8080\r\n5.6.7.8:3128\r\n";

std::vector<CommandCase> shapeRows() {
  std::vector<CommandCase> rows;
  for (const Shape& shape : kShapes) {
    const bool plain = shape.hint.empty();
    for (const bool lenient : {false, true}) {
      // Row names must outlive the test run, and stay where they are.
      static std::deque<std::string> names;
      names.push_back(std::string(shape.name) + (lenient ? "Lenient" : ""));
      rows.push_back(CommandCase{{names.back().c_str()},
                                 std::string(lenient ? "-l " : "") + "- -o -",
                                 {},
                                 shape.list,
                                 0,
                                 plain || lenient ? kShapeList : "",
                                 lenient ? "" : shape.hint,
                                 {}});
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Shapes, CommandLineTest,
                         ::testing::ValuesIn(shapeRows()), RowName());

// With -l the port found is what the groups test, and an entry without an
// address is counted as not an address.
INSTANTIATE_TEST_SUITE_P(
    Lenient, CommandLineTest,
    ::testing::Values(
        CommandCase{{"DefaultGroupsTake8000As80"},
                    "-l - -o -",
                    {},
                    "http://1.2.3.4:8000 x://5.6.7.8:8080:y 9.9.9.9:80800",
                    0,
                    "5.6.7.8:8080\r\n1.2.3.4:80\r\n",
                    "",
                    {}},
        CommandCase{{"ExactPortTakesNot8000"},
                    "-l -p 80 - -o -",
                    {},
                    "http://1.2.3.4:8000 http://5.6.7.8:080",
                    0,
                    "5.6.7.8:80\r\n",
                    "",
                    {}},
        CommandCase{{"SocksPortsAsked"},
                    "--lenient -p 1080 - -o -",
                    {},
                    "socks5://1.2.3.4:1080 http://5.6.7.8:8080",
                    0,
                    "1.2.3.4:1080\r\n",
                    "",
                    {}},
        CommandCase{{"VerboseCountsNotAnAddress"},
                    "-lv - -o -",
                    {},
                    "http://1.2.3.4:8080 PROXY 1.2.3.4 1.2.3.4:443 "
                    "1.2.3.256:80",
                    0,
                    "1.2.3.4:8080\r\n",
                    "proxysort: standard input: 5 entries read\n"
                    "proxysort: written: 1 on 8080, 0 on 80, 0 on 3128\n"
                    "proxysort: dropped: 3 not an address, 1 on another port, "
                    "0 with an unreadable address\n",
                    {}}),
    RowName());

// Without -l, a run that leaves out entries that -l would write says how
// many, with one of them; the list is the same either way.
const std::string kLongEntry = "http://" + std::string(70, 'u') + "@1.2.3.4:80";
// 60 bytes: the longest quoted whole.
const std::string kQuotedWhole =
    "http://" + std::string(42, 'u') + "@1.2.3.4:80";

INSTANTIATE_TEST_SUITE_P(
    Hints, CommandLineTest,
    ::testing::Values(
        CommandCase{{"SchemesInFront"},
                    "- -o -",
                    {},
                    "http://1.2.3.4:8080\r\nhttps://5.6.7.8:80\r\n",
                    0,
                    "",
                    hintLine(2, "http://1.2.3.4:8080"),
                    {}},
        CommandCase{{"SchemesInFrontLenient"},
                    "-l - -o -",
                    {},
                    "http://1.2.3.4:8080\r\nhttps://5.6.7.8:80\r\n",
                    0,
                    "1.2.3.4:8080\r\n5.6.7.8:80\r\n",
                    "",
                    {}},
        CommandCase{{"CountryAmongPlain"},
                    "- -o -",
                    {},
                    "1.1.1.1:80\n9.9.9.9:3128:Chile\n2.2.2.2:8080\n",
                    0,
                    "2.2.2.2:8080\r\n1.1.1.1:80\r\n",
                    hintLine(1, "9.9.9.9:3128:Chile"),
                    {}},
        CommandCase{{"CountryAmongPlainLenient"},
                    "-l - -o -",
                    {},
                    "1.1.1.1:80\n9.9.9.9:3128:Chile\n2.2.2.2:8080\n",
                    0,
                    "2.2.2.2:8080\r\n1.1.1.1:80\r\n9.9.9.9:3128\r\n",
                    "",
                    {}},
        CommandCase{{"CredentialsAfterThePort"},
                    "- -o -",
                    {},
                    "1.2.3.4:3128:user:pass 5.6.7.8:3128:u:p",
                    0,
                    "",
                    hintLine(2, "1.2.3.4:3128:user:***"),
                    {}},
        CommandCase{{"OnlyPlainEntries"},
                    "- -o -",
                    {},
                    "1.2.3.4:80 5.6.7.8:1080 x:80 1.2.3:80",
                    0,
                    "1.2.3.4:80\r\n",
                    "",
                    {}},
        CommandCase{{"SchemesOnAPortNoGroupTakes"},
                    "- -o -",
                    {},
                    "socks5://1.2.3.4:1080 http://5.6.7.8:443",
                    0,
                    "",
                    "",
                    {}},
        CommandCase{{"SchemesOnAChosenPort"},
                    "-p 1080 - -o -",
                    {},
                    "socks5://1.2.3.4:1080 http://5.6.7.8:443",
                    0,
                    "",
                    hintLine(1, "socks5://1.2.3.4:1080"),
                    {}},
        CommandCase{{"AnotherAddressAfterTheAt"},
                    "- -o -",
                    {},
                    "300.1.1.1:1080@5.6.7.8:80 1.2.3.4:1080@5.6.7.8:80",
                    0,
                    "",
                    hintLine(1, "300.1.1.1:***@5.6.7.8:80"),
                    {}},
        CommandCase{{"HeaderAndColumns"},
                    "- -o -",
                    {},
                    "IP PORT COUNTRY\n1.2.3.4 8080 US\n5.6.7.8 80 DE\n",
                    0,
                    "",
                    "",
                    {}},
        CommandCase{{"LongEntryQuotedShort"},
                    "- -o -",
                    {},
                    kLongEntry,
                    0,
                    "",
                    hintLine(1, kLongEntry.substr(0, 60) + "..."),
                    {}},
        CommandCase{{"EntryOfExactlyTheQuotedLength"},
                    "- -o -",
                    {},
                    kQuotedWhole,
                    0,
                    "",
                    hintLine(1, kQuotedWhole),
                    {}},
        CommandCase{{"ControlBytesQuotedAsQuestionMarks"},
                    "- -o -",
                    {},
                    "http://1.2.3.4:80\x1b\x7f\xc3\xa9\n",
                    0,
                    "",
                    hintLine(1, "http://1.2.3.4:80????"),
                    {}},
        // The first in the list, though screening finds the second first.
        CommandCase{{"FirstInListOrderQuoted"},
                    "- -o -",
                    {},
                    "9.9.9.9:3128:Chile http://1.2.3.4:8080",
                    0,
                    "",
                    hintLine(2, "9.9.9.9:3128:Chile"),
                    {}},
        // An address and two ports: the usual rule takes the last port and
        // cannot read "1.2.3.4:80" as an address; -l reads the first.
        CommandCase{{"TwoPortsDroppedAsUnreadable"},
                    "-v - -o -",
                    {},
                    "1.2.3.4:80:8080",
                    0,
                    "",
                    "proxysort: standard input: 1 entry read\n"
                    "proxysort: written: 0 on 8080, 0 on 80, 0 on 3128\n"
                    "proxysort: dropped: 0 not an address, 0 on another port, "
                    "1 with an unreadable address\n" +
                        hintLine(1, "1.2.3.4:80:8080"),
                    {}},
        CommandCase{{"TwoPortsLenientTakesTheFirst"},
                    "-l - -o -",
                    {},
                    "1.2.3.4:80:8080",
                    0,
                    "1.2.3.4:80\r\n",
                    "",
                    {}},
        // Counted against what -u -l writes: the same single line.
        CommandCase{{"EachOnceAlreadyWritten"},
                    "-u - -o -",
                    {},
                    "1.2.3.4:8080 http://1.2.3.4:8080",
                    0,
                    "1.2.3.4:8080\r\n",
                    "",
                    {}},
        // -l reads 1.2.3.0004 not at all, but 1.2.3.4 from the next entry.
        CommandCase{{"EachOnceLeavesOutNone"},
                    "-u - -o -",
                    {},
                    "1.2.3.0004:80 1.2.3.4:80 http://5.6.7.8:80",
                    0,
                    "1.2.3.4:80\r\n",
                    hintLine(1, "http://5.6.7.8:80"),
                    {}},
        CommandCase{{"RepeatsStayAnotherCopy"},
                    "- -o -",
                    {},
                    "1.2.3.4:8080 http://1.2.3.4:8080",
                    0,
                    "1.2.3.4:8080\r\n",
                    hintLine(1, "http://1.2.3.4:8080"),
                    {}},
        // Addresses the usual reading writes and -l does not.
        CommandCase{{"SaysWhatLenientLeavesOut"},
                    "- -o -",
                    {},
                    "1.2.3.400:8080 0001.2.3.4:8080 1..2.3:8080 "
                    "http://5.6.7.8:80",
                    0,
                    "1.2.3.400:8080\r\n1.2.3.4:8080\r\n1.0.2.3:8080\r\n",
                    "proxysort: 1 entry holds an address in another shape, "
                    "such as 'http://5.6.7.8:80'; -l reads it, but leaves "
                    "out 3 that are written now\n",
                    {}},
        // An empty field and a leading zero: as long as a plain address,
        // and still not read by -l.
        CommandCase{{"LeavesOutEmptyFieldAndLeadingZero"},
                    "- -o -",
                    {},
                    "8..03.4:80 5.6.9.0:80:",
                    0,
                    "8.0.3.4:80\r\n",
                    "proxysort: 1 entry holds an address in another shape, "
                    "such as '5.6.9.0:80:'; -l reads it, but leaves out 1 "
                    "that is written now\n",
                    {}},
        // After the "@", another address that -l reads instead.
        CommandCase{{"AnotherAddressAfterTheAtOfAWrittenEntry"},
                    "- -o -",
                    {},
                    "1.2.3.400:8080@5.6.7.8:80",
                    0,
                    "1.2.3.400:8080\r\n",
                    "proxysort: 1 entry holds an address in another shape, "
                    "such as '1.2.3.400:***@5.6.7.8:80'; -l reads it, but "
                    "leaves out 1 that is written now\n",
                    {}},
        CommandCase{{"LeavesOutOne"},
                    "- -o -",
                    {},
                    "1.2.3.400:8080 http://5.6.7.8:80 http://6.6.6.6:80",
                    0,
                    "1.2.3.400:8080\r\n",
                    "proxysort: 2 entries hold an address in another shape, "
                    "such as 'http://5.6.7.8:80'; -l reads them, but leaves "
                    "out 1 that is written now\n",
                    {}},
        // Each reading writes the one line the other does: the lists are
        // the same.
        CommandCase{{"SameListEitherWay"},
                    "- -o -",
                    {},
                    "1.2.3.0004:80 http://1.2.3.4:80",
                    0,
                    "1.2.3.4:80\r\n",
                    "",
                    {}},
        CommandCase{{"AfterTheSummary"},
                    "-v - -o -",
                    {},
                    "http://1.2.3.4:8080 1.2.3.4:5:8080 5.6.7.8:80",
                    0,
                    "5.6.7.8:80\r\n",
                    "proxysort: standard input: 3 entries read\n"
                    "proxysort: written: 0 on 8080, 1 on 80, 0 on 3128\n"
                    "proxysort: dropped: 1 not an address, 0 on another port, "
                    "1 with an unreadable address\n" +
                        hintLine(1, "http://1.2.3.4:8080"),
                    {}},
        // Lists written in another format, which -l reads as a whole: the
        // hint names the first line, never its credentials.
        CommandCase{{"SpotsProxychainsLines"},
                    "- -o -",
                    {},
                    "socks5 1.2.3.6 8080 user secret\nhttp 5.6.7.8 80\n",
                    0,
                    "",
                    "proxysort: the list holds lines written in another "
                    "format, such as 'socks5 1.2.3.6 8080'; -l reads them\n",
                    {}},
        CommandCase{{"SpotsAJsonObject"},
                    "- -o -",
                    {},
                    "{\"address\":\"1.2.3.4\",\"port\":8080,\"user\":\"u\","
                    "\"password\":\"secret\"}\n",
                    0,
                    "",
                    "proxysort: the list holds lines written in another "
                    "format, such as '{\"address\":\"1.2.3.4\",\"port\":8080,"
                    "...'; -l reads them\n",
                    {}},
        // Its rows are csv even where an address in another shape sits in
        // one: only the header is named.
        CommandCase{{"SpotsACsvHeader"},
                    "- -o -",
                    {},
                    "address,port\n1.2.3.4,8080\nx,http://5.6.7.8:80\n",
                    0,
                    "",
                    "proxysort: the list holds lines written in another "
                    "format, such as 'address,port'; -l reads them\n",
                    {}},
        // A kind word before an entry, or words apart, are no such line.
        CommandCase{{"KindWordsAloneAreNoList"},
                    "- -o -",
                    {},
                    "http 1.2.3.4:8080 socks5 x 1.2.3.6 8080 socks4 5.6.7.8 "
                    "x 80",
                    0,
                    "1.2.3.4:8080\r\n",
                    "",
                    {}}),
    RowName());

// Each format on one list of every group, with repeats and a field of 0,
// with and without -u; an empty list; the formats with the other options.
struct FormatCase {
  const char* name;
  std::vector<std::string> lines;  // of the list below, in order, without CR LF
  const char* header;              // before them, or ""
  bool array = false;              // a json array: "[", lines with commas, "]"
};

// The lines of `format`, in its header or its array; an empty array is
// "[]" alone.
std::string listOf(const FormatCase& format,
                   const std::vector<std::string>& lines) {
  if (format.array && lines.empty()) return "[]\r\n";
  std::string list = format.array ? "[\r\n" : format.header;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    list += lines[i];
    if (format.array && i + 1 < lines.size()) list += ",";
    list += "\r\n";
  }
  return format.array ? list + "]\r\n" : list;
}

const std::string kFormatInput =
    "10.0.0.2:80 10.0.0.1:8080 10.0.0.2:80@x 0.0.0.0:3128 1.2.3.4:1080\n";

std::vector<CommandCase> formatRows() {
  const FormatCase kFormats[] = {
      {"Plain",
       {"10.0.0.1:8080", "10.0.0.2:80", "10.0.0.2:80", "0.0.0.0:3128"},
       ""},
      {"Url",
       {"http://10.0.0.1:8080", "http://10.0.0.2:80", "http://10.0.0.2:80",
        "http://0.0.0.0:3128"},
       ""},
      {"Proxychains",
       {"http 10.0.0.1 8080", "http 10.0.0.2 80", "http 10.0.0.2 80",
        "http 0.0.0.0 3128"},
       ""},
      {"Csv",
       {"10.0.0.1,8080", "10.0.0.2,80", "10.0.0.2,80", "0.0.0.0,3128"},
       "address,port\r\n"},
      {"Json",
       {R"({"address":"10.0.0.1","port":8080})",
        R"({"address":"10.0.0.2","port":80})",
        R"({"address":"10.0.0.2","port":80})",
        R"({"address":"0.0.0.0","port":3128})"},
       "",
       true},
      {"Jsonl",
       {R"({"address":"10.0.0.1","port":8080})",
        R"({"address":"10.0.0.2","port":80})",
        R"({"address":"10.0.0.2","port":80})",
        R"({"address":"0.0.0.0","port":3128})"},
       ""},
  };
  std::vector<CommandCase> rows;
  // Row names must outlive the test run, and stay where they are.
  static std::deque<std::string> names;
  for (const FormatCase& format : kFormats) {
    std::string name = format.name;
    std::string option = name;
    for (char& c : option) c = static_cast<char>(std::tolower(c));
    for (const bool unique : {false, true}) {
      std::vector<std::string> lines = format.lines;
      if (unique) lines.erase(lines.begin() + 2);  // the repeat
      const std::string list = listOf(format, lines);
      names.push_back(name + (unique ? "EachOnce" : ""));
      rows.push_back(CommandCase{
          {names.back().c_str()},
          std::string(unique ? "-u " : "") + "-f " + option + " - -o -",
          {},
          kFormatInput,
          0,
          list,
          "",
          {}});
    }
    names.push_back(name + "EmptyList");
    rows.push_back(CommandCase{{names.back().c_str()},
                               "--format=" + option + " - -o -",
                               {},
                               "1.2.3.4:1080\n",
                               0,
                               listOf(format, {}),
                               "",
                               {}});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Formats, CommandLineTest,
                         ::testing::ValuesIn(formatRows()), RowName());

INSTANTIATE_TEST_SUITE_P(
    FormatsWithOptions, CommandLineTest,
    ::testing::Values(
        CommandCase{{"LenientJson"},
                    "-l -f json - -o -",
                    {},
                    "http://1.2.3.4:8080 socks5://5.6.7.8:1080\n",
                    0,
                    "[\r\n{\"address\":\"1.2.3.4\",\"port\":8080,"
                    "\"kind\":\"http\"}\r\n]\r\n",
                    "",
                    {}},
        CommandCase{{"PortsUrl"},
                    "-p 1080,8080 -f url - -o -",
                    {},
                    "5.6.7.8:8080 1.2.3.4:1080\n",
                    0,
                    "http://1.2.3.4:1080\r\nhttp://5.6.7.8:8080\r\n",
                    "",
                    {}},
        CommandCase{{"CsvToAFile"},
                    "-f csv list.txt -o out.csv",
                    {{"list.txt", "192.0.2.1:80\n"}},
                    "",
                    0,
                    "",
                    "",
                    {{"list.txt", "192.0.2.1:80\n"},
                     {"out.csv", "address,port\r\n192.0.2.1,80\r\n"}}},
        CommandCase{{"UnknownFormat"},
                    "-f xml list.txt",
                    {{"list.txt", "192.0.2.1:80\n"}},
                    "",
                    2,
                    "",
                    "proxysort: unknown format 'xml'; the formats are plain, "
                    "url, proxychains, csv, json, jsonl\n" +
                        kTryHelp,
                    {{"list.txt", "192.0.2.1:80\n"}}},
        CommandCase{
            {"FormatWithoutItsName"},
            "list.txt -f",
            {{"list.txt", "192.0.2.1:80\n"}},
            "",
            2,
            "",
            "proxysort: option requires an argument -- 'f'\n" + kTryHelp,
            {{"list.txt", "192.0.2.1:80\n"}}}),
    RowName());

// Trying proxies, misused: nothing is read, written or contacted (the list
// names a loopback address, where nothing is tried either).
CommandCase checkMisuse(const char* name, std::string arguments,
                        std::string message) {
  const Tree list = {{"list.txt", "127.0.0.1:80\n"}};
  return {{name},
          std::move(arguments) + " list.txt",
          list,
          "",
          2,
          "",
          "proxysort: " + std::move(message) + "\n" + kTryHelp,
          list};
}

std::string numberHost(const std::string& url, const std::string& host) {
  return "invalid URL '" + url + "': its host '" + host +
         "' reads as a number; an address is four decimal fields without "
         "leading zeros, such as 192.0.2.1";
}

INSTANTIATE_TEST_SUITE_P(
    CheckMisuse, CommandLineTest,
    ::testing::Values(
        checkMisuse("UnknownKind", "--check=socks6",
                    "unknown kind of proxy 'socks6'; the kinds are http, "
                    "socks4, socks5, any"),
        checkMisuse("UnknownKindJoined", "-chttps",
                    "unknown kind of proxy 'https'; the kinds are http, "
                    "socks4, socks5, any"),
        checkMisuse("ZeroTimeout", "-c -t 0",
                    "invalid timeout '0'; it is seconds above 0, at most "
                    "3600, such as 5 or 0.5"),
        checkMisuse("NegativeTimeout", "-c -t -1",
                    "invalid timeout '-1'; it is seconds above 0, at most "
                    "3600, such as 5 or 0.5"),
        checkMisuse("WordTimeout", "-c --timeout=abc",
                    "invalid timeout 'abc'; it is seconds above 0, at most "
                    "3600, such as 5 or 0.5"),
        checkMisuse("TimeoutOfADay", "-c -t 86400",
                    "invalid timeout '86400'; it is seconds above 0, at "
                    "most 3600, such as 5 or 0.5"),
        checkMisuse("ZeroJobs", "-c -j 0",
                    "invalid number of jobs '0'; it is 1 to 1000000"),
        checkMisuse("JobsInWords", "-c --jobs=many",
                    "invalid number of jobs 'many'; it is 1 to 1000000"),
        checkMisuse("FtpUrl", "--check-url=ftp://127.0.0.1/",
                    "invalid URL 'ftp://127.0.0.1/'; it is "
                    "http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH]"),
        checkMisuse("UrlWithoutHost", "--check-url=http:///ok",
                    "invalid URL 'http:///ok'; it is "
                    "http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH]"),
        checkMisuse("UrlWithPortZero", "--check-url=http://127.0.0.1:0/",
                    "invalid URL 'http://127.0.0.1:0/'; it is "
                    "http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH]"),
        checkMisuse("TimeoutWithoutCheck", "-t 2",
                    "--timeout, --jobs, --private and --first are for --check"),
        checkMisuse("JobsWithoutCheck", "--jobs=10",
                    "--timeout, --jobs, --private and --first are for --check"),
        checkMisuse("FirstWithoutCheck", "--first=20",
                    "--timeout, --jobs, --private and --first are for --check"),
        checkMisuse("SortByTimeWithoutCheck", "--sort=time",
                    "--sort=time is for --check"),
        checkMisuse("SortByTimeAbbreviatedWithoutCheck", "--so time",
                    "--sort=time is for --check"),
        checkMisuse("JudgeAndCheckUrl",
                    "--judge=http://judge.test/ --check-url=http://site.test/",
                    "--judge and --check-url both name the page to get; give "
                    "one"),
        checkMisuse("ExpectWithoutCheckUrl", "-c --expect=ok",
                    "--expect is for --check-url"),
        checkMisuse("ExpectWithJudge", "--expect=ok --judge=http://judge.test/",
                    "--expect is for --check-url"),
        checkMisuse("ExpectOfNothing",
                    "--expect= --check-url=http://site.test/",
                    "--expect names no text"),
        checkMisuse("ExpectWithHttpsUrl",
                    "--expect=ok --check-url=https://site.test/",
                    "--expect needs an http:// --check-url: an https page is "
                    "not read"),
        checkMisuse("HttpsJudge", "--judge=https://judge.test/",
                    "--judge needs an http:// page: an https page is not read"),
        checkMisuse("AnonymityWithoutJudge",
                    "--anonymity=elite --check-url=http://site.test/",
                    "--anonymity is for --judge"),
        checkMisuse("UnknownAnonymity",
                    "--judge=http://judge.test/ "
                    "--anonymity=high",
                    "unknown level 'high'; the levels are transparent, "
                    "anonymous, elite"),
        checkMisuse("PrivateJudgeWithoutPrivate", "--judge=http://127.0.0.1/",
                    "*--private*"),
        checkMisuse("SortUnknownOrder", "-c --sort=speed",
                    "unknown order 'speed'; the orders are address, time"),
        checkMisuse("SortOrderInAnotherCase", "-c --sort=Time",
                    "unknown order 'Time'; the orders are address, time"),
        checkMisuse("SortEmptyOrder", "-c --sort=",
                    "unknown order ''; the orders are address, time"),
        checkMisuse("FirstZero", "-c --first=0",
                    "invalid number of proxies '0'; it is 1 to 1000000"),
        checkMisuse("FirstAboveItsMost", "-c --first=1000001",
                    "invalid number of proxies '1000001'; it is 1 to 1000000"),
        checkMisuse("PrivateWithoutCheck", "--private",
                    "--timeout, --jobs, --private and --first are for --check"),
        checkMisuse("UrlHostOfALeadingZero", "--check-url=http://010.0.0.1/",
                    numberHost("http://010.0.0.1/", "010.0.0.1")),
        checkMisuse("UrlHostHexField", "--check-url=http://0x7f.0.0.1/",
                    numberHost("http://0x7f.0.0.1/", "0x7f.0.0.1")),
        checkMisuse("UrlHostHexWhole",
                    "--private --check-url=http://0x7f000001/",
                    numberHost("http://0x7f000001/", "0x7f000001")),
        checkMisuse("UrlHostDecimalWhole", "--check-url=http://2130706433/",
                    numberHost("http://2130706433/", "2130706433")),
        checkMisuse("UrlHostTwoFields", "--check-url=http://127.1/ --private",
                    numberHost("http://127.1/", "127.1")),
        checkMisuse("UrlHostLoopback", "--check-url=http://127.0.0.1/",
                    privateHost("127.0.0.1")),
        checkMisuse("UrlHostCloudMetadata",
                    "-c --check-url=http://169.254.169.254/latest/meta-data/",
                    privateHost("169.254.169.254")),
        checkMisuse("UrlHostLocalhost", "--check-url=http://localhost:22/",
                    ownMachine("localhost")),
        checkMisuse("UrlHostLocalhostCapitalsDot",
                    "--check-url=http://LOCALHOST./", ownMachine("LOCALHOST.")),
        checkMisuse("UrlHostUnderLocalhost", "--check-url=http://a.localhost/",
                    ownMachine("a.localhost")),
        checkMisuse("UrlHostThisNetwork",
                    "--private --check-url=http://0.0.0.0/",
                    nowhere("0.0.0.0")),
        checkMisuse("UrlHostMulticast",
                    "--check-url=http://224.0.0.1/ --private",
                    nowhere("224.0.0.1")),
        checkMisuse("UrlHostReserved",
                    "--private --check-url=http://240.0.0.1/",
                    nowhere("240.0.0.1")),
        checkMisuse("UrlPasswordNotQuoted",
                    "--check-url=http://u:SECRETX@example.org/",
                    "invalid URL 'http://***@example.org/'; it is "
                    "http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH]"),
        checkMisuse("EmptyUrl", "--check-url=",
                    "invalid URL ''; it is "
                    "http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH]")),
    RowName());

// Help, version and the summary that their stream refuses are failures.
INSTANTIATE_TEST_SUITE_P(
    Refused, CommandLineTest,
    ::testing::Values(CommandCase{{"HelpToAFullDisk"},
                                  "--help >/dev/full",
                                  {},
                                  "",
                                  1,
                                  "",
                                  "proxysort: standard output: *\n",
                                  {}},
                      CommandCase{{"VersionToAFullDisk"},
                                  "--version >/dev/full",
                                  {},
                                  "",
                                  1,
                                  "",
                                  "proxysort: standard output: *\n",
                                  {}}),
    RowName());

// Rows whose output and messages are compared byte for byte, with no
// pattern: a list of LF lines, and messages that hold a "*".
class ExactOutputTest : public CommandLineTest {};

TEST_P(ExactOutputTest, WritesEveryByte) {
  const CommandCase& row = GetParam();
  makeTree(work_, row.before);
  EXPECT_EQ(runPiped(row.arguments, row.input, "LC_ALL=C.UTF-8 "), row.status);
  EXPECT_EQ(stdout_, row.output);
  EXPECT_EQ(withoutCr(stderr_), row.errors);
  EXPECT_EQ(readTree(work_), row.after);
}

// Every format's rows again with --lf: the same lists, each line (the csv
// header and the json brackets too) ended by LF alone.
std::vector<CommandCase> lfRows() {
  static std::deque<std::string> names;
  std::vector<CommandCase> rows = formatRows();
  for (CommandCase& row : rows) {
    names.push_back(std::string(row.name) + "Lf");
    row.name = names.back().c_str();
    row.arguments = "--lf " + row.arguments;
    std::string lf;  // built anew: GCC 12 warns wrongly about replace()
    for (const char c : row.output) {
      if (c != '\r') lf.push_back(c);
    }
    row.output = lf;
  }
  rows.push_back(CommandCase{
      {"LfInPlace"},
      "--lf -f csv list.txt -o list.txt",
      {{"list.txt", "192.0.2.1:80\n192.0.2.2:80\n"}},
      "",
      0,
      "",
      "",
      {{"list.txt", "address,port\n192.0.2.2,80\n192.0.2.1,80\n"}}});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ExactOutputTest,
                         ::testing::ValuesIn(lfRows()), RowName());

// "*" in the port list: every entry left, on its own port, by address from
// the highest, then by port from the lowest.
const std::string kOddPorts =
    "10.0.0.1:0080 10.0.0.2:65535 10.0.0.3:0 10.0.0.4:65536 10.0.0.5:80a "
    "10.0.0.1:3 10.0.0.1:80@x 10.0.0.1:8080\n";

INSTANTIATE_TEST_SUITE_P(
    EveryPort, ExactOutputTest,
    ::testing::Values(
        CommandCase{{"Alone"},
                    "-p '*' - -o -",
                    {},
                    kOddPorts,
                    0,
                    "10.0.0.2:65535\r\n10.0.0.1:3\r\n10.0.0.1:80\r\n"
                    "10.0.0.1:80\r\n10.0.0.1:8080\r\n",
                    "",
                    {}},
        CommandCase{{"AfterOtherItems"},
                    "-p 8080,80* - -o -",
                    {},
                    "10.0.0.1:8080 10.0.0.9:8000 10.0.0.2:3128\n",
                    0,
                    "10.0.0.1:8080\r\n10.0.0.9:80\r\n",
                    "",
                    {}},
        CommandCase{{"AfterOtherItemsTakesTheRest"},
                    "-p 8080,80*,* - -o -",
                    {},
                    "10.0.0.1:8080 10.0.0.9:8000 10.0.0.2:3128 10.0.0.3:0\n",
                    0,
                    "10.0.0.1:8080\r\n10.0.0.9:80\r\n10.0.0.2:3128\r\n",
                    "",
                    {}},
        // Entries that name a kind keep their own ports in the group on
        // every port, with no plain entry beside them.
        CommandCase{{"NamedKindsAlone"},
                    "-l --lf -f url -p '*' - -o -",
                    {},
                    "socks5://a:b@10.0.0.7:1080 http://10.0.0.8:3128\n",
                    0,
                    "http://10.0.0.8:3128\nsocks5://a:b@10.0.0.7:1080\n",
                    "",
                    {}},
        CommandCase{{"EachOnceByAddressAndPort"},
                    "-u -p '*' - -o -",
                    {},
                    kOddPorts,
                    0,
                    "10.0.0.2:65535\r\n10.0.0.1:3\r\n10.0.0.1:80\r\n"
                    "10.0.0.1:8080\r\n",
                    "",
                    {}},
        CommandCase{{"JsonLf"},
                    "--lf -f json -p '*' - -o -",
                    {},
                    "10.0.0.1:3 10.0.0.1:0080\n",
                    0,
                    "[\n{\"address\":\"10.0.0.1\",\"port\":3},\n"
                    "{\"address\":\"10.0.0.1\",\"port\":80}\n]\n",
                    "",
                    {}},
        CommandCase{{"VerboseNamesIt"},
                    "-v -p 8080,* - -o -",
                    {},
                    "10.0.0.1:8080 10.0.0.2:3 10.0.0.3:x\n",
                    0,
                    "10.0.0.1:8080\r\n10.0.0.2:3\r\n",
                    "proxysort: standard input: 3 entries read\n"
                    "proxysort: written: 1 on 8080, 1 on *\n"
                    "proxysort: dropped: 0 not an address, 1 on another port, "
                    "0 with an unreadable address\n",
                    {}},
        CommandCase{{"NotLast"},
                    "-p '*,80' - -o -",
                    {},
                    "10.0.0.1:80\n",
                    2,
                    "",
                    "proxysort: '*' in the port list must be its last item\n" +
                        kTryHelp,
                    {}}),
    RowName());

// Entries that name a kind or credentials, every scheme and both shapes of
// credentials, written by -l in every format; and each of those lists read
// back by -l: the same proxies, with what they name.
const std::string kNamed =
    "socks5://u:p@10.0.0.6:1080 http://10.0.0.4:8080 socks4a://10.0.0.9:80 "
    "10.0.0.5:3128:bob:s3 10.0.0.7:8080 SOCKS5H://10.0.0.2:1080 "
    "socks4://ann:x@10.0.0.3:80 h:p@10.0.0.8:3128 ftp://10.0.0.1:80\n";

struct WrittenList {
  const char* name;
  const char* format;
  std::string text;
};

const WrittenList kWritten[] = {
    {"Plain", "plain",
     "10.0.0.6:1080\n"
     "10.0.0.2:1080\n"
     "10.0.0.7:8080\n"
     "10.0.0.4:8080\n"
     "10.0.0.9:80\n"
     "10.0.0.3:80\n"
     "10.0.0.1:80\n"
     "10.0.0.8:3128\n"
     "10.0.0.5:3128\n"},
    {"Url", "url",
     "socks5://u:p@10.0.0.6:1080\n"
     "socks5://10.0.0.2:1080\n"
     "http://10.0.0.7:8080\n"
     "http://10.0.0.4:8080\n"
     "socks4://10.0.0.9:80\n"
     "socks4://ann:x@10.0.0.3:80\n"
     "http://10.0.0.1:80\n"
     "http://h:p@10.0.0.8:3128\n"
     "http://bob:s3@10.0.0.5:3128\n"},
    {"Proxychains", "proxychains",
     "socks5 10.0.0.6 1080 u p\n"
     "socks5 10.0.0.2 1080\n"
     "http 10.0.0.7 8080\n"
     "http 10.0.0.4 8080\n"
     "socks4 10.0.0.9 80\n"
     "socks4 10.0.0.3 80 ann x\n"
     "http 10.0.0.1 80\n"
     "http 10.0.0.8 3128 h p\n"
     "http 10.0.0.5 3128 bob s3\n"},
    {"Csv", "csv",
     "address,port,kind,user,password\n"
     "10.0.0.6,1080,socks5,u,p\n"
     "10.0.0.2,1080,socks5,,\n"
     "10.0.0.7,8080,,,\n"
     "10.0.0.4,8080,http,,\n"
     "10.0.0.9,80,socks4,,\n"
     "10.0.0.3,80,socks4,ann,x\n"
     "10.0.0.1,80,,,\n"
     "10.0.0.8,3128,,h,p\n"
     "10.0.0.5,3128,,bob,s3\n"},
    {"Json", "json",
     "[\n"
     "{\"address\":\"10.0.0.6\",\"port\":1080,\"kind\":\"socks5\",\"user\":"
     "\"u\",\"password\":\"p\"},\n"
     "{\"address\":\"10.0.0.2\",\"port\":1080,\"kind\":\"socks5\",\"user\":"
     "\"\",\"password\":\"\"},\n"
     "{\"address\":\"10.0.0.7\",\"port\":8080,\"kind\":\"\",\"user\":\"\","
     "\"password\":\"\"},\n"
     "{\"address\":\"10.0.0.4\",\"port\":8080,\"kind\":\"http\",\"user\":\"\","
     "\"password\":\"\"},\n"
     "{\"address\":\"10.0.0.9\",\"port\":80,\"kind\":\"socks4\",\"user\":\"\","
     "\"password\":\"\"},\n"
     "{\"address\":\"10.0.0.3\",\"port\":80,\"kind\":\"socks4\",\"user\":"
     "\"ann\",\"password\":\"x\"},\n"
     "{\"address\":\"10.0.0.1\",\"port\":80,\"kind\":\"\",\"user\":\"\","
     "\"password\":\"\"},\n"
     "{\"address\":\"10.0.0.8\",\"port\":3128,\"kind\":\"\",\"user\":\"h\","
     "\"password\":\"p\"},\n"
     "{\"address\":\"10.0.0.5\",\"port\":3128,\"kind\":\"\",\"user\":\"bob\","
     "\"password\":\"s3\"}\n"
     "]\n"},
    {"JsonLines", "jsonl",
     "{\"address\":\"10.0.0.6\",\"port\":1080,\"kind\":\"socks5\",\"user\":"
     "\"u\",\"password\":\"p\"}\n"
     "{\"address\":\"10.0.0.2\",\"port\":1080,\"kind\":\"socks5\",\"user\":"
     "\"\",\"password\":\"\"}\n"
     "{\"address\":\"10.0.0.7\",\"port\":8080,\"kind\":\"\",\"user\":\"\","
     "\"password\":\"\"}\n"
     "{\"address\":\"10.0.0.4\",\"port\":8080,\"kind\":\"http\",\"user\":\"\","
     "\"password\":\"\"}\n"
     "{\"address\":\"10.0.0.9\",\"port\":80,\"kind\":\"socks4\",\"user\":\"\","
     "\"password\":\"\"}\n"
     "{\"address\":\"10.0.0.3\",\"port\":80,\"kind\":\"socks4\",\"user\":"
     "\"ann\",\"password\":\"x\"}\n"
     "{\"address\":\"10.0.0.1\",\"port\":80,\"kind\":\"\",\"user\":\"\","
     "\"password\":\"\"}\n"
     "{\"address\":\"10.0.0.8\",\"port\":3128,\"kind\":\"\",\"user\":\"h\","
     "\"password\":\"p\"}\n"
     "{\"address\":\"10.0.0.5\",\"port\":3128,\"kind\":\"\",\"user\":\"bob\","
     "\"password\":\"s3\"}\n"},
};

constexpr const char* kNamedPorts = "-l --lf -p 1080,8080,80,3128 ";

// Each format written from kNamed, and read back: a plain list as plain,
// the others as url lines, which say the kind and credentials.
std::vector<CommandCase> namedRows() {
  static std::deque<std::string> names;
  std::vector<CommandCase> rows;
  const std::string& urls = kWritten[1].text;
  for (const WrittenList& list : kWritten) {
    const std::string format = list.format;
    names.push_back(std::string("To") + list.name);
    rows.push_back({{names.back().c_str()},
                    kNamedPorts + ("-f " + format) + " - -o -",
                    {},
                    kNamed,
                    0,
                    list.text,
                    "",
                    {}});
    const bool plain = format == "plain";
    names.push_back(std::string("From") + list.name);
    rows.push_back(
        {{names.back().c_str()},
         kNamedPorts + std::string(plain ? "" : "-f url ") + "- -o -",
         {},
         list.text,
         0,
         plain ? list.text : urls,
         "",
         {}});
  }
  rows.push_back(
      {{"EachOnceByAddressPortKindAndUser"},
       "-l --lf -u -p 1080 -f url - -o -",
       {},
       "socks5://u:p@10.0.0.1:1080 socks5://u:q@10.0.0.1:1080 "
       "socks5://v:p@10.0.0.1:1080 http://u:p@10.0.0.1:1080 10.0.0.1:1080\n",
       0,
       "http://10.0.0.1:1080\nhttp://u:p@10.0.0.1:1080\n"
       "socks5://u:p@10.0.0.1:1080\nsocks5://v:p@10.0.0.1:1080\n",
       "",
       {}});
  rows.push_back({{"NoKindIsHttpForUnique"},
                  "-l --lf -u -p 1080 -f csv - -o -",
                  {},
                  "http://10.0.0.1:1080 10.0.0.1:1080 socks5://10.0.0.1:1080\n",
                  0,
                  "address,port,kind\n10.0.0.1,1080,\n10.0.0.1,1080,socks5\n",
                  "",
                  {}});
  // Proxychains words: a user alone (SOCKS4's id) is written and read
  // back; the next line's kind word is never taken for a credential.
  rows.push_back({{"ProxychainsUserAlone"},
                  "-l --lf -p 80,1080 -f proxychains - -o -",
                  {},
                  "socks4://uid@10.0.0.3:80 socks5://10.0.0.4:1080\n",
                  0,
                  "socks4 10.0.0.3 80 uid\nsocks5 10.0.0.4 1080\n",
                  "",
                  {}});
  rows.push_back({{"FromProxychainsUserAlone"},
                  "-l --lf -p 80,1080 -f url - -o -",
                  {},
                  "socks4 10.0.0.3 80 uid\nsocks5 10.0.0.4 1080\n"
                  "http 10.0.0.5 80 u p\n",
                  0,
                  "http://u:p@10.0.0.5:80\nsocks4://uid@10.0.0.3:80\n"
                  "socks5://10.0.0.4:1080\n",
                  "",
                  {}});
  // JSON escapes read as the characters they name; credentials beyond
  // ASCII (UTF-8, a surrogate pair as one) are then none, as the lines
  // must stay ASCII; a port that is not a whole number is no port.
  rows.push_back(
      {{"FromJsonEscapes"},
       "-l --lf -p '*' -f url - -o -",
       {},
       "{\"address\":\"10.0.0.4\",\"port\":80,\"kind\":\"socks5\",\"user\":"
       "\"\\u0041\\u0062\",\"password\":\"p\\u0077\"}\n"
       "{\"address\":\"10.0.0.3\",\"port\":80,\"kind\":\"socks4\",\"user\":"
       "\"\\u00e9\\u20ac\",\"password\":\"\\ud83d\\ude00\"}\n"
       "{\"address\":\"10.0.0.5\",\"port\":1e2}\n"
       "{\"address\":\"10.0.0.6\",\"port\":80.5}\n",
       0,
       "socks5://Ab:pw@10.0.0.4:80\nsocks4://10.0.0.3:80\n",
       "",
       {}});
  rows.push_back({{"HintShowsNoPassword"},
                  "--lf - -o -",
                  {},
                  "socks5://u:hunter2@10.0.0.1:8080\n",
                  0,
                  "",
                  "proxysort: 1 entry holds an address in another shape, "
                  "such as 'socks5://u:***@10.0.0.1:8080'; -l reads it\n",
                  {}});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Named, ExactOutputTest,
                         ::testing::ValuesIn(namedRows()), RowName());

}  // namespace
}  // namespace proxysort

// Runs the built tool in a fresh folder with real files. PROXYSORT_COMMAND,
// when set, names another command to test the same way (an emulated build).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/named_row.h"
#include "testing/same_lines.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string toolCommand() {
  const char* command = std::getenv("PROXYSORT_COMMAND");
  return command != nullptr ? command : quoted(PROXYSORT_BINARY);
}

bool emulated() { return std::getenv("PROXYSORT_COMMAND") != nullptr; }

// The command is the Windows tool (under Wine), whose reasons are Windows'.
bool windowsTool() { return std::getenv("PROXYSORT_WINDOWS") != nullptr; }

// Entries "10.0.0.i:80" for i from 0 to count - 1.
std::string numberedEntries(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "10.0.0." + std::to_string(i) + ":80\r\n";
  }
  return text;
}

// The list the tool should write for numberedEntries(count).
std::string numberedList(int count) {
  std::string text;
  for (int i = count - 1; i >= 0; --i) {
    text += "10.0.0." + std::to_string(i) + ":80\r\n";
  }
  return text;
}

// Files and folders under `root`, by path relative to it: a file's bytes, or
// "<folder>" for a folder.
using Tree = std::map<std::string, std::string>;
constexpr const char* kFolder = "<folder>";

Tree readTree(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().lexically_relative(root).string();
    tree[path] = entry.is_directory() ? kFolder : readFile(entry.path());
  }
  return tree;
}

void makeTree(const fs::path& root, const Tree& tree) {
  for (const auto& [path, bytes] : tree) {
    if (bytes == kFolder) {
      fs::create_directories(root / path);
    } else {
      fs::create_directories((root / path).parent_path());
      writeFile(root / path, bytes);
    }
  }
}

#ifdef PROXYSORT_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A temporary folder with a "work" folder to run the tool in; what the tool
// prints is kept beside it.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "proxysort-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    work_ = base_ / "work";
    fs::create_directory(work_);
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path in() const { return work_ / "incoming.txt"; }
  fs::path out() const { return work_ / "New_proxy_list.txt"; }

  // Runs the tool in the work folder; `prelude` is shell text run first.
  int run(const std::string& arguments = "", const std::string& prelude = "") {
    const std::string command =
        "cd " + quoted(work_.string()) + " && " + prelude + toolCommand() +
        " " + arguments + " >" + quoted((base_ / "stdout").string()) + " 2>" +
        quoted((base_ / "stderr").string()) + " </dev/null";
    const int status = std::system(command.c_str());
    stdout_ = readFile(base_ / "stdout");
    stderr_ = readFile(base_ / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the tool in the work folder with `input` on a pipe to its standard
  // input, and its standard output on a pipe too.
  int runPiped(const std::string& arguments, const std::string& input,
               const std::string& prelude = "") {
    writeFile(base_ / "stdin", input);
    const std::string command =
        "cd " + quoted(work_.string()) + " && { cat " +
        quoted((base_ / "stdin").string()) + " | " + prelude + toolCommand() +
        " " + arguments + " 2>" + quoted((base_ / "stderr").string()) +
        "; echo $? >" + quoted((base_ / "status").string()) + "; } | cat >" +
        quoted((base_ / "stdout").string());
    std::system(command.c_str());
    stdout_ = readFile(base_ / "stdout");
    stderr_ = readFile(base_ / "stderr");
    int status = -1;
    std::ifstream(base_ / "status") >> status;
    return status;
  }

  // Exactly one message line, in the usual form, about `file`.
  void expectMessageAbout(const std::string& file) {
    EXPECT_EQ(stderr_.rfind("proxysort: " + file + ": ", 0), 0u) << stderr_;
    EXPECT_EQ(stderr_.find('\n'), stderr_.size() - 1) << stderr_;
  }
  // The message line number `index` (from 0), without its line end.
  std::string messageLine(int index) const {
    std::istringstream lines(stderr_);
    std::string line;
    for (int i = 0; i <= index; ++i) {
      if (!std::getline(lines, line)) return "";
    }
    // Windows writes its standard error with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  fs::path base_;
  fs::path work_;
  std::string stdout_;
  std::string stderr_;
};

TEST_F(ToolTest, BundledExampleGivesBundledList) {
  const fs::path examples = fs::path(PROXYSORT_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "incoming.txt", in());
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readFile(out()), readFile(examples / "New_proxy_list.txt"));
  EXPECT_EQ(stdout_, "");
  EXPECT_EQ(stderr_, "");
}

// True when `text` is `pattern`, in which each "*" stands for any run of
// characters, line ends included.
bool matches(std::string_view text, std::string_view pattern) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return text == pattern;
  if (text.substr(0, star) != pattern.substr(0, star)) return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (std::size_t from = star; from <= text.size(); ++from) {
    if (matches(text.substr(from), rest)) return true;
  }
  return false;
}

// Windows writes its standard streams' line ends as CR LF.
std::string withoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// One command line: the folder before, standard input, and what the user
// sees after: the exit status, both streams (patterns, matched whole, "*"
// for any text, with CR dropped from help text and messages) and every file,
// byte for byte.
struct CommandCase : proxysort::NamedRow {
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
  EXPECT_EQ(runPiped(row.arguments, row.input), row.status);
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
                    "Usage: proxysort [OPTION]... [INPUT [OUTPUT]]\n*"
                    "man proxysort*",
                    "",
                    {{"New_proxy_list.txt", kOld}}},
        CommandCase{
            {"ShortHelp"}, "-h", {}, "", 0, "Usage: proxysort *", "", {}},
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
                    "incoming.txt -x",
                    {{"incoming.txt", "192.0.2.1:80\n"}},
                    "",
                    2,
                    "",
                    "proxysort: unrecognized option '-x'\n" + kTryHelp,
                    {{"incoming.txt", "192.0.2.1:80\n"}}},
        CommandCase{{"TooManyOperands"},
                    "a.txt b.txt c.txt",
                    {{"a.txt", "192.0.2.1:80\n"}},
                    "",
                    2,
                    "",
                    "proxysort: too many operands\n" + kTryHelp,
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
                    "- -",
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
        CommandCase{{"StandardInputToNamedOutput"},
                    "-v - out.txt",
                    {},
                    "192.0.2.1:8080 abc",
                    0,
                    "",
                    "proxysort: standard input: 2 entries read\n*",
                    {{"out.txt", "192.0.2.1:8080\r\n"}}},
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
        CommandCase{
            {"NamedOutput"},
            "in.txt out.txt",
            {{"in.txt", "192.0.2.1:80\n"}},
            "",
            0,
            "",
            "",
            {{"in.txt", "192.0.2.1:80\n"}, {"out.txt", "192.0.2.1:80\r\n"}}},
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
                    {}},
        CommandCase{{"SameFileInAndOut"},
                    "list.txt list.txt",
                    {{"list.txt", "192.0.2.1:3128\n192.0.2.2:80@x\n"}},
                    "",
                    0,
                    "",
                    "",
                    {{"list.txt", "192.0.2.2:80\r\n192.0.2.1:3128\r\n"}}},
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
            "with an unreadable address, 0 beyond the capacity\n",
            {{"incoming.txt",
              "192.0.2.1:8080 192.0.2.2:80800 192.0.2.3:8000@x "
              "192.0.2.4:3128 abc:80 192.0.2.5 192.0.2.6:1080 "
              "192.0.2.7:443 1.2.3:80 1.2.3.4.5:8080\n"},
             {"New_proxy_list.txt",
              "192.0.2.2:8080\r\n192.0.2.1:8080\r\n192.0.2.3:80\r\n"
              "192.0.2.4:3128\r\n"}}}),
    proxysort::RowName());

// A reader that goes away ends the tool as it ends any filter: SIGPIPE,
// without a word; where SIGPIPE is ignored, the write fails and says so.
TEST_F(ToolTest, ClosedPipeEndsLikeAnyFilter) {
  if (windowsTool()) GTEST_SKIP() << "no SIGPIPE on Windows";
  writeFile(base_ / "stdin", numberedEntries(50'000));
  const std::string command =
      "cd " + quoted(work_.string()) + " && { " + toolCommand() + " - - <" +
      quoted((base_ / "stdin").string()) + " 2>" +
      quoted((base_ / "stderr").string()) + "; echo $? >" +
      quoted((base_ / "status").string()) + "; } | head -c 10 >/dev/null";
  std::system(command.c_str());
  int status = -1;
  std::ifstream(base_ / "status") >> status;
  stderr_ = readFile(base_ / "stderr");
  struct sigaction action {};
  sigaction(SIGPIPE, nullptr, &action);
  if (action.sa_handler == SIG_IGN) {
    EXPECT_EQ(status, 1);
    expectMessageAbout("standard output");
  } else {
    EXPECT_EQ(status, 128 + SIGPIPE);
    EXPECT_EQ(stderr_, "");
  }
}

// Lists as Windows tools save them give the list of the same text in plain
// bytes, from the tool as built for each platform.
struct SavedListCase : proxysort::NamedRow {
  std::string input;
};

class SavedListTest : public ToolTest,
                      public ::testing::WithParamInterface<SavedListCase> {};

TEST_P(SavedListTest, GivesTheListOfThePlainText) {
  writeFile(in(), GetParam().input);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readFile(out()), "10.0.0.1:8080\r\n192.0.2.1:80\r\n");
  EXPECT_EQ(stderr_, "");
}

// "192.0.2.1:80\r\n10.0.0.1:8080@café\r\n" in UTF-16, either order.
std::string savedAsUtf16(bool big) {
  const std::u16string text = u"192.0.2.1:80\r\n10.0.0.1:8080@caf\u00e9\r\n";
  std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += big ? high : low;
    bytes += big ? low : high;
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, SavedListTest,
    ::testing::Values(SavedListCase{{"PowerShellUtf16Le"}, savedAsUtf16(false)},
                      SavedListCase{{"Utf16Be"}, savedAsUtf16(true)},
                      SavedListCase{
                          {"Utf8WithMark"},
                          "\xEF\xBB\xBF"
                          "192.0.2.1:80\r\n10.0.0.1:8080@caf\xC3\xA9\r\n"}),
    proxysort::RowName());

// Names in any language, in folders of any language; messages show them.
TEST_F(ToolTest, NonAsciiNames) {
  makeTree(work_, {{"списки/代理.txt", "192.0.2.1:80\n"}});
  // Wine turns the arguments into UTF-16 by the locale's character set.
  EXPECT_EQ(runPiped("-v 'списки/代理.txt'", "", "LC_ALL=C.UTF-8 "), 0);
  EXPECT_EQ(readFile(work_ / "списки" / "New_proxy_list.txt"),
            "192.0.2.1:80\r\n");
  EXPECT_EQ(messageLine(0), "proxysort: списки/代理.txt: 1 entry read");

  EXPECT_EQ(runPiped("'списки/нет.txt'", "", "LC_ALL=C.UTF-8 "), 1);
  EXPECT_EQ(messageLine(0).rfind("proxysort: списки/нет.txt: ", 0), 0u)
      << stderr_;
}

// Whatever the list holds, each entry read is written or dropped, once: on
// a list of every kind of entry, over the capacity.
TEST_F(ToolTest, VerboseSumsAddUp) {
  const char* const kinds[] = {
      "10.0.0.1:8080", "10.0.0.2:8000@x", "10.0.0.3:3128",  "x.y:80",
      "10.0.0.4:1080", "1.2.3:80",        "10.0.0.5:80@a:b"};
  std::string text;
  for (int i = 0; i < 100'003; ++i) text += std::string(kinds[i % 7]) + "\n";
  writeFile(in(), text);
  EXPECT_EQ(run("-v"), 1) << "over the capacity";
  long long read = 0;
  std::vector<long long> counts(7);
  const int fields = std::sscanf(
      withoutCr(stderr_).c_str(),
      "proxysort: incoming.txt: holds %*d entries; only the first 99999 were "
      "read\nproxysort: incoming.txt: %lld entries read\nproxysort: written: "
      "%lld on 8080, %lld on 80, %lld on 3128\nproxysort: dropped: %lld not "
      "an address, %lld on another port, %lld with an unreadable address, "
      "%lld beyond the capacity",
      &read, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4],
      &counts[5], &counts[6]);
  ASSERT_EQ(fields, 8) << stderr_;
  long long writtenOrDropped = 0;
  for (const long long count : counts) writtenOrDropped += count;
  EXPECT_EQ(read, 100'003);
  EXPECT_EQ(writtenOrDropped, 100'003);
  // The first 99,999 entries hold 14,286 of the first four kinds and
  // 14,285 of the last three; the 80 group takes two kinds.
  EXPECT_EQ(counts, (std::vector<long long>{14'286, 28'571, 14'286, 14'286,
                                            14'285, 14'285, 4}));
}

TEST_F(ToolTest, ExistingListIsReplacedNotAppended) {
  writeFile(out(), std::string(5000, 'o') + "\r\n");
  writeFile(in(), "198.51.100.1:3128 192.0.2.1:8080\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readFile(out()), "192.0.2.1:8080\r\n198.51.100.1:3128\r\n");
}

TEST_F(ToolTest, MissingInputIsCreatedEmpty) {
  EXPECT_EQ(run(), 0);
  ASSERT_TRUE(fs::is_regular_file(in()));
  EXPECT_EQ(fs::file_size(in()), 0u);
  ASSERT_TRUE(fs::is_regular_file(out()));
  EXPECT_EQ(readFile(out()), "");
  EXPECT_EQ(stderr_, "");
}

struct EmptyCase : proxysort::NamedRow {
  std::string input;
};

class EmptyListTest : public ToolTest,
                      public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyListTest, GivesEmptyListAndSuccess) {
  writeFile(out(), "old\r\n");
  writeFile(in(), GetParam().input);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(fs::is_regular_file(out()));
  EXPECT_EQ(readFile(out()), "");
  EXPECT_EQ(stderr_, "");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EmptyListTest,
    ::testing::Values(EmptyCase{{"Empty"}, ""},
                      EmptyCase{{"OnlyWhiteSpace"}, " \r\n\t\v\f\n\n"},
                      EmptyCase{{"OnlyEndMark"}, "\x1a"},
                      EmptyCase{{"EndMarkBeforeEntries"},
                                "\x1a"
                                "192.0.2.7:80\n"},
                      EmptyCase{{"NoMatchingEntry"},
                                "192.0.2.7:1080 x:80 1.2.3.4"}),
    proxysort::RowName());

TEST_F(ToolTest, UnreadableInputKeepsOldListAndCreatesNone) {
  fs::create_directory(in());
  EXPECT_EQ(run(), 1);
  expectMessageAbout("incoming.txt");
  EXPECT_FALSE(fs::exists(out()));

  writeFile(out(), "192.0.2.1:80\r\n");
  EXPECT_EQ(run(), 1);
  expectMessageAbout("incoming.txt");
  EXPECT_EQ(readFile(out()), "192.0.2.1:80\r\n");
}

TEST_F(ToolTest, FolderInPlaceOfListFails) {
  writeFile(in(), "192.0.2.7:80\n");
  fs::create_directory(out());
  EXPECT_EQ(run(), 1);
  expectMessageAbout("New_proxy_list.txt");
  // Windows' own words ("Access is denied.", Wine's "Access denied."), not
  // its C runtime's ("Permission denied").
  const std::string reason =
      windowsTool() ? "Access*denied." : "Is a directory";
  EXPECT_TRUE(
      matches(messageLine(0), "proxysort: New_proxy_list.txt: " + reason))
      << stderr_;
}

TEST_F(ToolTest, FullDiskFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  writeFile(in(), "192.0.2.7:80 192.0.2.8:8080\n");
  fs::create_symlink("/dev/full", out());
  EXPECT_EQ(run(), 1);
  expectMessageAbout("New_proxy_list.txt");
}

// A write refused partway through a line (here by a file size limit of 512
// bytes) leaves only whole lines, and says why.
TEST_F(ToolTest, FailedWriteLeavesWholeLinesOnly) {
  writeFile(in(), numberedEntries(200));
  // SIGXFSZ ignored, so the write fails with EFBIG instead of killing it.
  EXPECT_EQ(run("", "trap '' XFSZ; ulimit -f 1; "), 1);
  expectMessageAbout("New_proxy_list.txt");
  // Under Wine the system's reason reads "Invalid argument".
  if (!emulated()) {
    EXPECT_NE(stderr_.find("File too large"), std::string::npos) << stderr_;
  }
  const std::string list = readFile(out());
  const std::string whole = numberedList(200);
  ASSERT_LE(list.size(), 512u);
  EXPECT_GT(list.size(), 400u) << "lines before the limit are kept";
  EXPECT_EQ(list, whole.substr(0, list.size()));
  EXPECT_EQ(list.substr(list.size() - 2), "\r\n");
}

// Both problems are shown, one a line: the user learns of the dropped
// entries without first having to fix the list.
TEST_F(ToolTest, OverCapacityAndUnwritableListBothReported) {
  writeFile(in(), numberedEntries(100'001));
  fs::create_directory(out());
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(messageLine(0).rfind("proxysort: New_proxy_list.txt: ", 0), 0u)
      << stderr_;
  EXPECT_EQ(messageLine(1),
            "proxysort: incoming.txt: holds 100001 entries; only the first "
            "99999 were read");
  EXPECT_EQ(messageLine(2), "") << stderr_;
}
// Lists around the capacity: the first 99,999 entries are written, and an
// entry more is reported, never dropped in silence.
struct CapacityCase : proxysort::NamedRow {
  int entries;
  int status;
};

class CapacityTest : public ToolTest,
                     public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(CapacityTest, WritesFirstEntriesAndReportsTheRest) {
  writeFile(in(), numberedEntries(GetParam().entries));
  EXPECT_EQ(run(), GetParam().status);
  EXPECT_TRUE(proxysort::sameLines(readFile(out()), numberedList(99'999)));
  if (GetParam().status == 0) {
    EXPECT_EQ(stderr_, "");
  } else {
    EXPECT_EQ(messageLine(0), "proxysort: incoming.txt: holds " +
                                  std::to_string(GetParam().entries) +
                                  " entries; only the first 99999 were read");
    EXPECT_EQ(messageLine(1), "") << stderr_;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CapacityTest,
    ::testing::Values(CapacityCase{{"Full"}, 99'999, 0},
                      CapacityCase{{"OneOver"}, 100'000, 1},
                      CapacityCase{{"FiveOver"}, 100'005, 1}),
    proxysort::RowName());

// Without the memory for its tables the tool stops before it opens a file.
TEST_F(ToolTest, RefusedTableMemoryKeepsOldList) {
  // An emulator's or a sanitizer's own memory would not fit the limit.
  if (emulated() || kSanitized) GTEST_SKIP() << "no address space limit";
  writeFile(in(), "192.0.2.1:80\n");
  writeFile(out(), "old\r\n");
  // The tables take about 100 MiB of address space; the tool itself little.
  EXPECT_EQ(run("", "ulimit -v 65536; "), 1);
  EXPECT_EQ(messageLine(0).rfind("proxysort: table memory: ", 0), 0u)
      << stderr_;
  EXPECT_EQ(messageLine(1), "") << stderr_;
  EXPECT_EQ(readFile(out()), "old\r\n");
}

TEST_F(ToolTest, HugeTokenIsCutAndLaterEntriesKept) {
  {
    // Written in pieces: a forked child starts with this process's memory.
    std::ofstream file(in(), std::ios::binary);
    file << "192.0.2.1:80\n";
    const std::string piece(1 << 20, '9');
    for (int i = 0; i < 64; ++i) file << piece;
    file << ":80\n192.0.2.2:3128\n";
  }
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readFile(out()), "192.0.2.1:80\r\n192.0.2.2:3128\r\n");
  // An emulator's or a sanitizer's own memory would hide the tool's.
  if (emulated() || kSanitized) return;
  // Holding the token whole would take at least its own size.
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  EXPECT_LT(usage.ru_maxrss, 32 << 10) << "peak KiB";
}

}  // namespace

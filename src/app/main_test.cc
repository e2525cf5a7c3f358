// The built tool on real files: lists, encodings, failures and limits.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "check/check_rules.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"
#include "testing/named_row.h"
#include "testing/same_lines.h"
#include "testing/tool_test.h"

namespace proxysort {
namespace {

TEST_F(ToolTest, BundledExampleGivesBundledList) {
  const fs::path examples = fs::path(PROXYSORT_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "incoming.txt", in());
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readFile(out()), readFile(examples / "New_proxy_list.txt"));
  EXPECT_EQ(stdout_, "");
  EXPECT_EQ(stderr_, "");
}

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
struct SavedListCase : NamedRow {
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
    RowName());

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

// A list in a folder whose full name is longer than Windows' old limit of
// 260 characters is read, and its sorted list written beside it.
TEST_F(ToolTest, FolderPathLongerThan260) {
  fs::path folder = work_;
  while (folder.string().size() <= 300) folder /= std::string(40, 'd');
  fs::create_directories(folder);
  writeFile(folder / "list.txt", "192.0.2.1:80 192.0.2.2:8080\n");
  EXPECT_EQ(run(quoted((folder / "list.txt").string())), 0) << stderr_;
  EXPECT_EQ(readFile(folder / "New_proxy_list.txt"),
            "192.0.2.2:8080\r\n192.0.2.1:80\r\n");
}

// Whatever the list holds, each entry read is written or dropped, once: on
// a list of every kind of entry, past the tables' old capacity.
TEST_F(ToolTest, VerboseSumsAddUp) {
  const char* const kinds[] = {
      "10.0.0.1:8080", "10.0.0.2:8000@x", "10.0.0.3:3128",  "x.y:80",
      "10.0.0.4:1080", "1.2.3:80",        "10.0.0.5:80@a:b"};
  std::string text;
  for (int i = 0; i < 100'003; ++i) text += std::string(kinds[i % 7]) + "\n";
  writeFile(in(), text);
  EXPECT_EQ(run("-v"), 0);
  long long read = 0;
  std::vector<long long> counts(6);
  const int fields = std::sscanf(
      withoutCr(stderr_).c_str(),
      "proxysort: incoming.txt: %lld entries read\nproxysort: written: "
      "%lld on 8080, %lld on 80, %lld on 3128\nproxysort: dropped: %lld not "
      "an address, %lld on another port, %lld with an unreadable address\n",
      &read, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4],
      &counts[5]);
  ASSERT_EQ(fields, 7) << stderr_;
  long long writtenOrDropped = 0;
  for (const long long count : counts) writtenOrDropped += count;
  EXPECT_EQ(read, 100'003);
  EXPECT_EQ(writtenOrDropped, 100'003);
  // 14,287 of the first kind and 14,286 of each other; the 80 group takes
  // two kinds.
  EXPECT_EQ(counts, (std::vector<long long>{14'287, 28'572, 14'286, 14'286,
                                            14'286, 14'286}));
}

// A summary that standard error refuses is a failure, as help is.
TEST_F(ToolTest, RefusedSummaryFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  writeFile(in(), "192.0.2.1:80\n");
  const std::string command = "cd " + quoted(work_.string()) + " && " +
                              toolCommand() + " -v 2>/dev/full";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(readFile(out()), "192.0.2.1:80\r\n");
}

// The help sends a user to the manual that their platform has.
TEST_F(ToolTest, HelpPointsToTheManual) {
  EXPECT_EQ(run("--help"), 0);
  const std::string manual =
      windowsTool() ? "README.txt, beside proxysort.exe," : "'man proxysort'";
  EXPECT_NE(stdout_.find("See " + manual + " for the list format"),
            std::string::npos)
      << stdout_;
}

// The number after `mark` that follows `option` in `text`; "" when there is
// none.
std::string numberAfter(const std::string& text, const std::string& option,
                        const std::string& mark) {
  const std::size_t at = text.find(option);
  if (at == std::string::npos) return "";
  const std::size_t from = text.find(mark, at);
  if (from == std::string::npos) return "";
  const std::size_t start = from + mark.size();
  return text.substr(start,
                     text.find_first_not_of("0123456789.", start) - start);
}

// The defaults of -t and -j that the help, the manual page and the README
// give are those the tool uses.
TEST_F(ToolTest, DocumentedCheckDefaultsAreTheCodes) {
  ASSERT_EQ(run("--help"), 0);
  const fs::path source = PROXYSORT_SOURCE_DIR;
  const struct {
    const char* where;
    std::string text;
    std::string timeout;  // where the default follows
    std::string jobs;
    std::string mark;  // what the number follows
  } kTexts[] = {{"help", stdout_, "--timeout=SECONDS", "--jobs=N", "Default: "},
                {"manual page", readFile(source / "doc" / "proxysort.1.in"),
                 "\\-\\-timeout =", "\\-\\-jobs =", "Default: "},
                {"README", readFile(source / "README.md"),
                 "`--timeout=SECONDS` |", "`--jobs=N` |", "| `"}};
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text.where);
    const std::string seconds = numberAfter(text.text, text.timeout, text.mark);
    ASSERT_FALSE(seconds.empty());
    EXPECT_EQ(std::lround(std::stod(seconds) * 1000), kDefaultTimeout.count());
    const std::string jobs = numberAfter(text.text, text.jobs, text.mark);
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs, std::to_string(kDefaultJobs));
  }
}

// A check URL's credentials never show in its message, whatever they
// hold; compared as text, as the rows' patterns take "*" for anything.
TEST_F(ToolTest, CheckUrlMessageMasksTheCredentials) {
  writeFile(in(), "127.0.0.1:80\n");
  for (const char* url :
       {"http://u:SEC@RETX@example.org/path@x", "http://u:SECRETX@example.org/",
        "https://SECRETX@0x7f.0.0.1/"}) {
    EXPECT_EQ(run(std::string("-c --check-url=") + quoted(url)), 2) << url;
    EXPECT_EQ(stderr_.find("RETX"), std::string::npos) << stderr_;
    EXPECT_EQ(stderr_.find("SEC"), std::string::npos) << stderr_;
    EXPECT_NE(stderr_.find("://***@"), std::string::npos) << stderr_;
  }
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

struct EmptyCase : NamedRow {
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
    RowName());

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
  EXPECT_EQ(run("-o -", "trap '' XFSZ; ulimit -f 1; "), 1);
  expectMessageAbout("standard output");
  EXPECT_FALSE(fs::exists(out()));
  // Under Wine the system's reason reads "Invalid argument", and standard
  // output cannot be cut.
  if (windowsTool()) return;
  EXPECT_NE(stderr_.find("File too large"), std::string::npos) << stderr_;
  const std::string whole = numberedList(200);
  ASSERT_LE(stdout_.size(), 512u);
  EXPECT_GT(stdout_.size(), 400u) << "lines before the limit are kept";
  EXPECT_EQ(stdout_, whole.substr(0, stdout_.size()));
  EXPECT_EQ(stdout_.substr(stdout_.size() - 2), "\r\n");
}

// After the first input that cannot be opened, the others are only opened,
// to be reported too: the run reads nothing more, so standard input is left
// to whoever reads it next, and a folder among them is not reported.
TEST_F(ToolTest, FailedInputLeavesStandardInputUnread) {
  const std::string command =
      "cd " + quoted(work_.string()) + " && printf '192.0.2.1:80\\n' | { " +
      toolCommand() + " gone.txt - -o out.txt 2>" +
      quoted((base_ / "stderr").string()) + "; cat; } >" +
      quoted((base_ / "stdout").string());
  std::system(command.c_str());
  EXPECT_EQ(readFile(base_ / "stdout"), "192.0.2.1:80\n");
  stderr_ = readFile(base_ / "stderr");
  expectMessageAbout("gone.txt");
  EXPECT_FALSE(fs::exists(work_ / "out.txt"));
}

TEST_F(ToolTest, FailedInputThenFolderReportsTheFirstOnly) {
  // Windows cannot open a folder as a file: there both are reported.
  if (windowsTool()) GTEST_SKIP() << "a folder does not open on Windows";
  fs::create_directory(work_ / "lists");
  EXPECT_EQ(run("gone.txt lists"), 1);
  expectMessageAbout("gone.txt");
}

// A long list and a list that cannot be written: the one problem is shown,
// once, and the list was read whole.
TEST_F(ToolTest, LongListAndUnwritableListReportedOnce) {
  writeFile(in(), numberedEntries(100'001));
  fs::create_directory(out());
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(messageLine(0).rfind("proxysort: New_proxy_list.txt: ", 0), 0u)
      << stderr_;
  EXPECT_EQ(messageLine(1), "") << stderr_;
}

// Lists past the tables' old capacity of 99,999 entries are read whole, in
// one file, from standard input or over several files. Addresses with a
// field above 255 take one way of ordering, those without another.
struct LongListCase : NamedRow {
  int entries;
  bool byteFields;  // 10.(i >> 16).(i >> 8 & 255).(i & 255), else 10.0.0.i
  int files;        // the list split into this many files; 0: standard input
};

class LongListTest : public ToolTest,
                     public ::testing::WithParamInterface<LongListCase> {};

TEST_P(LongListTest, IsReadWhole) {
  const LongListCase& row = GetParam();
  const std::string entries = numberedEntries(row.entries, row.byteFields);
  int status;
  if (row.files == 0) {
    status = runPiped("-v - -o -", entries);
    EXPECT_EQ(messageLine(0),
              "proxysort: standard input: " + std::to_string(row.entries) +
                  " entries read");
  } else {
    // Split at line ends, as evenly as the lines allow.
    std::string names;
    std::size_t from = 0;
    for (int f = 0; f < row.files; ++f) {
      std::size_t to = entries.size() * (f + 1) / row.files;
      to = f + 1 == row.files ? entries.size() : entries.find('\n', to) + 1;
      const std::string name = "part" + std::to_string(f) + ".txt";
      writeFile(work_ / name, entries.substr(from, to - from));
      names += name + " ";
      from = to;
    }
    status = run(names + "-o list.txt");
    stdout_ = readFile(work_ / "list.txt");
    EXPECT_EQ(stderr_, "");
  }
  EXPECT_EQ(status, 0) << stderr_;
  EXPECT_TRUE(sameLines(stdout_, numberedList(row.entries, row.byteFields)));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LongListTest,
    ::testing::Values(
        LongListCase{{"Full"}, 99'999, false, 1},
        LongListCase{{"OneOver"}, 100'000, false, 1},
        LongListCase{{"FiveOver"}, 100'005, false, 1},
        LongListCase{{"FullOfByteFields"}, 99'999, true, 1},
        LongListCase{{"QuarterMillion"}, 250'000, false, 1},
        LongListCase{{"QuarterMillionOfByteFields"}, 250'000, true, 1},
        LongListCase{{"QuarterMillionFromStandardInput"}, 250'000, true, 0},
        LongListCase{{"QuarterMillionOverThreeFiles"}, 250'000, true, 3}),
    RowName());

// Lists that overlap, past the old capacity, each proxy once with -u.
TEST_F(ToolTest, OverlappingLongListsEachProxyOnce) {
  // Ten lists of 40,000 entries, each starting 20,000 after the last: every
  // address but those of the first and last halves is held twice.
  std::string names;
  for (int f = 0; f < 10; ++f) {
    std::string text;
    for (int i = f * 20'000; i < f * 20'000 + 40'000; ++i) {
      text += numberedEntry(i, true);
    }
    writeFile(work_ / ("day" + std::to_string(f) + ".txt"), text);
    names += "day" + std::to_string(f) + ".txt ";
  }
  for (const bool unique : {false, true}) {
    EXPECT_EQ(run(std::string(unique ? "-uv " : "-v ") + names + "-o week.txt"),
              0);
    std::string expected;
    for (int i = 219'999; i >= 0; --i) {
      const int copies = unique || i < 20'000 || i >= 200'000 ? 1 : 2;
      for (int c = 0; c < copies; ++c) expected += numberedEntry(i, true);
    }
    EXPECT_TRUE(sameLines(readFile(work_ / "week.txt"), expected));
    EXPECT_NE(stderr_.find(unique ? "180000 repeated" : "400000"),
              std::string::npos)
        << stderr_;
  }
}

// Without the memory for its tables the tool stops before it opens its
// list, and says what it could not hold.
TEST_F(ToolTest, RefusedTableMemoryKeepsOldList) {
  // An emulator's or a sanitizer's own memory would not fit the limit.
  if (emulated() || kSanitized) GTEST_SKIP() << "no address space limit";
  writeFile(in(), numberedEntries(1'000'000));
  writeFile(out(), "old\r\n");
  // A million entries need about 50 MiB of tables; the tool itself little.
  EXPECT_EQ(run("", "ulimit -v 24576; "), 1);
  EXPECT_EQ(messageLine(0).rfind("proxysort: no memory for the ", 0), 0u)
      << stderr_;
  EXPECT_EQ(messageLine(1), "") << stderr_;
  EXPECT_EQ(readTree(work_).size(), 2u) << "nothing created";
  EXPECT_EQ(readFile(out()), "old\r\n");

  // Reading stops there: a later input is not even opened.
  EXPECT_EQ(run("incoming.txt gone.txt", "ulimit -v 24576; "), 1);
  EXPECT_EQ(
      messageLine(0).rfind("proxysort: no memory for the entries read", 0), 0u)
      << stderr_;
  EXPECT_EQ(messageLine(1), "") << stderr_;
  EXPECT_EQ(readFile(out()), "old\r\n");
}

// Memory refused at any stage, from loading to the ordering's scratch
// after the list's file is opened: the run says so and fails, and leaves
// the folder as it was, whether the list is replaced by a new file or, in a
// folder the user may not add to, written in place. The limit climbs until
// the run succeeds, so every stage's refusal is met whatever the build's own
// size; the failures are quick, and the one success writes the whole list.
struct RefusedMemoryCase : NamedRow {
  bool inPlace;  // folder 0555, list 0666, run as user 65534 when root
  // Entries that only -l reads ("h10.0.0.1:80"): the list is empty, the
  // hint's count takes the memory, and says so when it is refused.
  bool lenientOnly;
};

class RefusedMemoryTest
    : public ToolTest,
      public ::testing::WithParamInterface<RefusedMemoryCase> {};

TEST_P(RefusedMemoryTest, KeepsOldList) {
  // An emulator's or a sanitizer's own memory would not fit the limits.
  if (emulated() || kSanitized) GTEST_SKIP() << "no address space limit";
  const bool inPlace = GetParam().inPlace;
  const bool lenientOnly = GetParam().lenientOnly;
  constexpr int kCount = 200'000;
  std::string entries;
  for (int i = 0; i < kCount; ++i) {
    if (lenientOnly) entries += 'h';
    entries += numberedEntry(i, lenientOnly);
  }
  writeFile(in(), entries);
  writeFile(out(), "old\r\n");
  const Tree before = readTree(work_);
  std::string user;
  if (inPlace) {
    fs::permissions(out(), fs::perms(0666));
    fs::permissions(work_, fs::perms(0555));
    if (geteuid() == 0) {
      fs::permissions(base_, fs::perms(0755));
      user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
  }
  std::set<std::string> refused;  // what each failure said it had no room for
  bool succeeded = false;
  for (int limit = 512; limit <= 65536 && !succeeded; limit += 128) {
    const std::string prelude =
        "ulimit -v " + std::to_string(limit) + "; " + user;
    const int status = run("", prelude);
    SCOPED_TRACE("ulimit -v " + std::to_string(limit) + ": " + stderr_);
    if (status == 0) {
      succeeded = true;
      if (lenientOnly) {
        EXPECT_EQ(readFile(out()), "");
        EXPECT_EQ(stderr_.rfind("proxysort: 200000 entries hold ", 0), 0u);
      } else {
        EXPECT_EQ(stderr_, "");
        EXPECT_TRUE(sameLines(readFile(out()), numberedList(kCount)));
      }
      continue;
    }
    const Tree after = readTree(work_);
    std::string names;  // the lists are too long for a diff
    for (const auto& [name, bytes] : after) names += " " + name;
    ASSERT_TRUE(after == before) << "the folder as it was; it holds" << names;
    // Below some limit the program cannot even start (its libraries do not
    // fit): the sweep begins where it speaks.
    const std::string line = messageLine(0);
    if (refused.empty() && line.rfind("proxysort: ", 0) != 0) continue;
    ASSERT_EQ(status, 1);
    ASSERT_EQ(line.rfind("proxysort: no memory for ", 0), 0u);
    EXPECT_EQ(messageLine(1), "");
    refused.insert(line.substr(0, line.find(':', 11)));
  }
  fs::permissions(work_, fs::perms::owner_all);
  EXPECT_TRUE(succeeded);
  if (lenientOnly) {
    EXPECT_TRUE(
        refused.count("proxysort: no memory for the entries that -l reads"))
        << "the hint's count never refused";
    return;
  }
  EXPECT_TRUE(refused.count("proxysort: no memory for the proxies found"))
      << "the ordering's scratch never refused";
  EXPECT_TRUE(refused.count("proxysort: no memory for the addresses found"))
      << "the records never refused";
}

INSTANTIATE_TEST_SUITE_P(
    Stages, RefusedMemoryTest,
    ::testing::Values(RefusedMemoryCase{{"NewFile"}, false, false},
                      RefusedMemoryCase{{"InPlace"}, true, false},
                      RefusedMemoryCase{{"LenientOnlyEntries"}, false, true}),
    RowName());

// A token far longer than the tool's memory is read in passing: with 32 MiB
// of address space, the tool takes a 64 MiB token. (Peak memory
// itself cannot be read off a child of this process: a child starts out
// counted at this process's size.)
TEST_F(ToolTest, HugeTokenIsCutAndLaterEntriesKept) {
  {
    std::ofstream file(in(), std::ios::binary);
    file << "192.0.2.1:80\n";
    const std::string piece(1 << 20, '9');
    for (int i = 0; i < 64; ++i) file << piece;
    file << ":80\n192.0.2.2:3128\n";
  }
  // An emulator's or a sanitizer's own memory would not fit the limit.
  const bool limited = !emulated() && !kSanitized;
  EXPECT_EQ(run("", limited ? "ulimit -v 32768; " : ""), 0) << stderr_;
  EXPECT_EQ(readFile(out()), "192.0.2.1:80\r\n192.0.2.2:3128\r\n");
}

}  // namespace
}  // namespace proxysort

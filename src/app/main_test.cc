// Runs the built tool in a fresh folder with real files. PROXYSORT_COMMAND,
// when set, names another command to test the same way (an emulated build).

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "testing/named_row.h"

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

TEST_F(ToolTest, ArgumentsAreIgnored) {
  writeFile(in(), "192.0.2.7:80\n");
  EXPECT_EQ(run("--help -x incoming.txt"), 0);
  EXPECT_EQ(readFile(out()), "192.0.2.7:80\r\n");
  EXPECT_EQ(stdout_ + stderr_, "");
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
}

TEST_F(ToolTest, FullDiskFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  writeFile(in(), "192.0.2.7:80 192.0.2.8:8080\n");
  fs::create_symlink("/dev/full", out());
  EXPECT_EQ(run(), 1);
  expectMessageAbout("New_proxy_list.txt");
}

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
TEST_F(ToolTest, FullCapacityIsProcessed) {
  writeFile(in(), numberedEntries(99'999));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readFile(out()), numberedList(99'999));
  EXPECT_EQ(stderr_, "");
}

TEST_F(ToolTest, OverCapacityWritesFirstEntriesAndFails) {
  writeFile(in(), numberedEntries(100'005));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(readFile(out()), numberedList(99'999));
  expectMessageAbout("incoming.txt");
  EXPECT_NE(stderr_.find("100005"), std::string::npos) << stderr_;
  EXPECT_NE(stderr_.find("99999"), std::string::npos) << stderr_;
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

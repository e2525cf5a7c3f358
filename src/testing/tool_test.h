#ifndef PROXYSORT_TESTING_TOOL_TEST_H_
#define PROXYSORT_TESTING_TOOL_TEST_H_

// Runs the built tool in a fresh folder with real files. PROXYSORT_COMMAND,
// when set, names another command to test the same way (an emulated build,
// or the Windows tool under Wine).

#include <gtest/gtest.h>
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

namespace proxysort {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

inline std::string toolCommand() {
  const char* command = std::getenv("PROXYSORT_COMMAND");
  return command != nullptr ? command : quoted(PROXYSORT_BINARY);
}

inline bool emulated() { return std::getenv("PROXYSORT_COMMAND") != nullptr; }

// The command is the Windows tool (under Wine), whose reasons are Windows'.
inline bool windowsTool() {
  return std::getenv("PROXYSORT_WINDOWS") != nullptr;
}

// Entries "10.0.0.i:80" for i from 0 to count - 1.
// With byteFields, "10.(i >> 16).(i >> 8 & 255).(i & 255):80" instead: all
// fields at most 255, which the tool orders another way.
inline std::string numberedEntry(int i, bool byteFields = false) {
  return byteFields ? "10." + std::to_string(i >> 16) + "." +
                          std::to_string(i >> 8 & 255) + "." +
                          std::to_string(i & 255) + ":80\r\n"
                    : "10.0.0." + std::to_string(i) + ":80\r\n";
}

inline std::string numberedEntries(int count, bool byteFields = false) {
  std::string text;
  for (int i = 0; i < count; ++i) text += numberedEntry(i, byteFields);
  return text;
}

// The list the tool should write for numberedEntries(count, byteFields).
inline std::string numberedList(int count, bool byteFields = false) {
  std::string text;
  for (int i = count - 1; i >= 0; --i) text += numberedEntry(i, byteFields);
  return text;
}

// Files and folders under `root`, by path relative to it: a file's bytes, or
// "<folder>" for a folder.
using Tree = std::map<std::string, std::string>;
inline constexpr const char* kFolder = "<folder>";

inline Tree readTree(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().lexically_relative(root).string();
    tree[path] = entry.is_directory() ? kFolder : readFile(entry.path());
  }
  return tree;
}

inline void makeTree(const fs::path& root, const Tree& tree) {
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
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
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

// True when `text` is `pattern`, in which each "*" stands for any run of
// characters, line ends included.
inline bool matches(std::string_view text, std::string_view pattern) {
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
inline std::string withoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_TOOL_TEST_H_

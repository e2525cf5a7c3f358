// What a run leaves behind, written or failed: every file of the folder,
// byte for byte, with its permission bits, and nothing else.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/named_row.h"
#include "testing/tool_test.h"

namespace proxysort {
namespace {

// A file's permission bits and bytes, or where a symbolic link leads.
std::string fileState(const fs::path& path) {
  if (fs::is_symlink(path)) return "link to " + fs::read_symlink(path).string();
  if (fs::is_directory(path)) return kFolder;
  struct stat st;
  stat(path.c_str(), &st);
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o ", st.st_mode & 07777);
  return mode + readFile(path);
}

Tree folderState(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    tree[entry.path().lexically_relative(root).string()] =
        fileState(entry.path());
  }
  return tree;
}

std::string withMode(unsigned mode, const std::string& bytes) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o ", mode);
  return text + bytes;
}

// The lines of `list` that fit whole in `room` bytes.
std::string wholeLinesWithin(const std::string& list, std::size_t room) {
  const std::size_t end = list.rfind('\n', room - 1);
  return end == std::string::npos ? "" : list.substr(0, end + 1);
}

constexpr int kEntries = 200;
const std::string kInput = numberedEntries(kEntries);
const std::string kList = numberedList(kEntries);
const std::string kOld = "192.0.2.1:80\r\n";
// A file size limit standing in for a full disk: dash counts 512-byte blocks,
// and with SIGXFSZ ignored the write that meets it fails with EFBIG.
const std::string kLimit = "trap '' XFSZ; ulimit -f 1; ";
constexpr std::size_t kLimitBytes = 512;
const std::string kLog(920, '#');
const std::string kLong(4000, '#');
// 250 bytes: the new file's name, with ".proxysort-PID" after it, is cut.
const std::string kLongName = std::string(246, 'n') + ".txt";

struct OutcomeCase : NamedRow {
  Tree before;  // file: its bytes; all files 0644 unless in modes
  std::map<std::string, unsigned> modes;
  std::string script;  // shell text; {tool} is the tool
  bool unprivileged;   // needs a user whom permissions bind
  bool windows;        // also run against the Windows tool, which keeps no
                       // permission bits but the read-only attribute (Wine
                       // cannot cut standard output, so not those rows)
  int status;
  std::string message;  // a pattern for standard error
  Tree after;           // every file: withMode(...)
};

class OutcomeTest : public ToolTest,
                    public ::testing::WithParamInterface<OutcomeCase> {
 protected:
  // Runs `script` in the work folder with umask 022, as a user whom
  // permissions bind when `unprivileged` and this process is root.
  int runScript(std::string script, bool unprivileged) {
    std::string tool = toolCommand();
    if (unprivileged && !windowsTool() && geteuid() == 0) {
      // The folders above the work folder let that user in.
      fs::permissions(base_, fs::perms::owner_all | fs::perms::group_exec |
                                 fs::perms::others_exec);
      tool = "setpriv --reuid=65534 --regid=65534 --clear-groups " + tool;
    }
    for (std::size_t at; (at = script.find("{tool}")) != std::string::npos;) {
      script.replace(at, 6, tool);
    }
    const std::string command = "cd " + quoted(work_.string()) +
                                " && umask 022 && " + script + " 2>" +
                                quoted((base_ / "stderr").string());
    const int status = std::system(command.c_str());
    stderr_ = readFile(base_ / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Windows keeps the read-only attribute, not permission bits: there the
// files are compared by their bytes.
Tree withoutModes(Tree tree) {
  for (auto& [path, state] : tree) {
    if (state != kFolder) state.erase(0, 5);
  }
  return tree;
}

TEST_P(OutcomeTest, LeavesEveryFileAsPromised) {
  const OutcomeCase& row = GetParam();
  if (windowsTool() && !row.windows) GTEST_SKIP() << "POSIX only";
  // Another user may not reach an emulated build's files; the native run
  // covers these rows.
  if (row.unprivileged && emulated() && !windowsTool() && geteuid() == 0) {
    GTEST_SKIP() << "the emulator would run as another user";
  }
  makeTree(work_, row.before);
  for (const auto& [path, bytes] : row.before) {
    if (bytes != kFolder) fs::permissions(work_ / path, fs::perms(0644));
  }
  for (const auto& [path, mode] : row.modes) {
    fs::permissions(work_ / path, fs::perms(mode));
  }
  const int status = runScript(row.script, row.unprivileged);
  // Let the test remove the folder whatever the row did to it.
  fs::permissions(work_, fs::perms::owner_all);
  EXPECT_EQ(status, row.status) << stderr_;
  EXPECT_TRUE(matches(withoutCr(stderr_), row.message)) << stderr_;
  if (windowsTool()) {
    EXPECT_EQ(withoutModes(folderState(work_)), withoutModes(row.after));
  } else {
    EXPECT_EQ(folderState(work_), row.after);
  }
}

// A file the tool writes, as the umask 022 leaves it.
std::string written(const std::string& bytes) { return withMode(0644, bytes); }

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutcomeTest,
    ::testing::Values(
        OutcomeCase{{"NewList"},
                    {{"incoming.txt", kInput}},
                    {},
                    "{tool}",
                    false,
                    true,
                    0,
                    "",
                    {{"incoming.txt", written(kInput)},
                     {"New_proxy_list.txt", written(kList)}}},
        OutcomeCase{{"OldListReplacedKeepsItsMode"},
                    {{"incoming.txt", kInput}, {"New_proxy_list.txt", kOld}},
                    {{"New_proxy_list.txt", 0640}},
                    "{tool}",
                    false,
                    true,
                    0,
                    "",
                    {{"incoming.txt", written(kInput)},
                     {"New_proxy_list.txt", withMode(0640, kList)}}},
        OutcomeCase{{"OutputIsTheInput"},
                    {{"list.txt", kInput}},
                    {{"list.txt", 0600}},
                    "{tool} list.txt -o list.txt",
                    false,
                    true,
                    0,
                    "",
                    {{"list.txt", withMode(0600, kList)}}},
        OutcomeCase{{"DeviceWrittenDirectly"},
                    {{"incoming.txt", kInput}},
                    {},
                    "{tool} -o /dev/null",
                    false,
                    false,
                    0,
                    "",
                    {{"incoming.txt", written(kInput)}}},
        OutcomeCase{{"FolderNotWritableListWrittenInPlace"},
                    {{"incoming.txt", kInput}, {"New_proxy_list.txt", kOld}},
                    {{"New_proxy_list.txt", 0666}, {".", 0555}},
                    "{tool}",
                    true,
                    false,
                    0,
                    "",
                    {{"incoming.txt", written(kInput)},
                     {"New_proxy_list.txt", withMode(0666, kList)}}},
        // An empty new list written in place empties the old one.
        OutcomeCase{{"FolderNotWritableEmptyListEmptiesOldList"},
                    {{"incoming.txt", "192.0.2.1:1080\n"},
                     {"New_proxy_list.txt", kOld}},
                    {{"New_proxy_list.txt", 0666}, {".", 0555}},
                    "{tool}",
                    true,
                    false,
                    0,
                    "",
                    {{"incoming.txt", written("192.0.2.1:1080\n")},
                     {"New_proxy_list.txt", withMode(0666, "")}}},
        // Nothing of a longer old list may survive past the new one's end.
        OutcomeCase{
            {"FolderNotWritableLongerOldListCut"},
            {{"incoming.txt", "192.0.2.1:80\n"},
             {"New_proxy_list.txt", "10.0.0.1:80\r\n10.0.0.2:80\r\n"}},
            {{"New_proxy_list.txt", 0666}, {".", 0555}},
            "{tool}",
            true,
            false,
            0,
            "",
            {{"incoming.txt", written("192.0.2.1:80\n")},
             {"New_proxy_list.txt", withMode(0666, "192.0.2.1:80\r\n")}}},
        OutcomeCase{{"OldListKeepsSetIdBits"},
                    {{"incoming.txt", kInput}, {"New_proxy_list.txt", kOld}},
                    {{"New_proxy_list.txt", 06644}},
                    "{tool}",
                    false,
                    false,
                    0,
                    "",
                    {{"incoming.txt", written(kInput)},
                     {"New_proxy_list.txt", withMode(06644, kList)}}},
        OutcomeCase{{"ReadOnlyListNotReplaced"},
                    {{"incoming.txt", kInput}, {"New_proxy_list.txt", kOld}},
                    {{"New_proxy_list.txt", 0444}, {".", 0777}},
                    "{tool}",
                    true,
                    true,
                    1,
                    "proxysort: New_proxy_list.txt: *\n",
                    {{"incoming.txt", written(kInput)},
                     {"New_proxy_list.txt", withMode(0444, kOld)}}},
        OutcomeCase{{"SizeLimitNewList"},
                    {{"incoming.txt", kInput}},
                    {},
                    kLimit + "{tool}",
                    false,
                    true,
                    1,
                    "proxysort: New_proxy_list.txt: *\n",
                    {{"incoming.txt", written(kInput)}}},
        OutcomeCase{{"SizeLimitOldListKept"},
                    {{"incoming.txt", kInput}, {"New_proxy_list.txt", kOld}},
                    {{"New_proxy_list.txt", 0600}},
                    kLimit + "{tool}",
                    false,
                    true,
                    1,
                    "proxysort: New_proxy_list.txt: *\n",
                    {{"incoming.txt", written(kInput)},
                     {"New_proxy_list.txt", withMode(0600, kOld)}}},
        OutcomeCase{{"SizeLimitOutputIsTheInput"},
                    {{"list.txt", kInput + kInput}},
                    {},
                    kLimit + "{tool} list.txt -o list.txt",
                    false,
                    true,
                    1,
                    "proxysort: list.txt: *\n",
                    {{"list.txt", written(kInput + kInput)}}},
        OutcomeCase{
            {"SizeLimitStandardOutput"},
            {{"incoming.txt", kInput}},
            {},
            kLimit + "{tool} -o - >out.txt",
            false,
            false,
            1,
            "proxysort: standard output: *\n",
            {{"incoming.txt", written(kInput)},
             {"out.txt", written(wholeLinesWithin(kList, kLimitBytes))}}},
        OutcomeCase{
            {"SizeLimitAppendedStandardOutput"},
            {{"incoming.txt", kInput}, {"log.txt", kLog}},
            {},
            "trap '' XFSZ; ulimit -f 3; {tool} -o - >>log.txt",
            false,
            false,
            1,
            "proxysort: standard output: *\n",
            {{"incoming.txt", written(kInput)},
             {"log.txt",
              written(kLog + wholeLinesWithin(kList, 1536 - kLog.size()))}}},
        // The size limit's signal as the system sets it: the write fails.
        OutcomeCase{{"SizeLimitWithItsSignalOldListKept"},
                    {{"incoming.txt", kInput}, {"New_proxy_list.txt", kOld}},
                    {},
                    "ulimit -f 1; {tool}",
                    false,
                    false,
                    1,
                    "proxysort: New_proxy_list.txt: File too large\n",
                    {{"incoming.txt", written(kInput)},
                     {"New_proxy_list.txt", written(kOld)}}},
        OutcomeCase{
            {"SizeLimitWithItsSignalAppended"},
            {{"incoming.txt", kInput}, {"log.txt", kLog}},
            {},
            "ulimit -f 3; {tool} -o - >>log.txt",
            false,
            false,
            1,
            "proxysort: standard output: File too large\n",
            {{"incoming.txt", written(kInput)},
             {"log.txt",
              written(kLog + wholeLinesWithin(kList, 1536 - kLog.size()))}}},
        // A list whose name is near the longest: the new file's name is cut
        // short, and the old list is kept when the new one fails.
        OutcomeCase{
            {"LongestNameOldListKept"},
            {{"incoming.txt", kInput}, {kLongName, kOld}},
            {},
            kLimit + "{tool} -o " + kLongName,
            false,
            false,
            1,
            "proxysort: " + kLongName + ": File too large\n",
            {{"incoming.txt", written(kInput)}, {kLongName, written(kOld)}}},
        OutcomeCase{
            {"LongestNameReplaced"},
            {{"incoming.txt", kInput}, {kLongName, kOld}},
            {},
            "{tool} -o " + kLongName,
            false,
            false,
            0,
            "",
            {{"incoming.txt", written(kInput)}, {kLongName, written(kList)}}},
        // Standard output named by its own name is written as standard
        // output, appended, not replaced.
        // Named by another name than /dev/stdout, standard output's own
        // file is still appended to.
        OutcomeCase{{"OwnLogByNameAppendedNotReplaced"},
                    {{"incoming.txt", kInput}, {"log.txt", kLog}},
                    {},
                    "{tool} -o log.txt >>log.txt",
                    false,
                    false,
                    0,
                    "",
                    {{"incoming.txt", written(kInput)},
                     {"log.txt", written(kLog + kList)}}},
        OutcomeCase{{"DevStdoutAppendedNotReplaced"},
                    {{"incoming.txt", kInput}, {"log.txt", kLog}},
                    {},
                    "{tool} -o /dev/stdout >>log.txt",
                    false,
                    false,
                    0,
                    "",
                    {{"incoming.txt", written(kInput)},
                     {"log.txt", written(kLog + kList)}}},
        // Opened read-write at its start: the bytes past the run's last line
        // are not the run's, and stay.
        OutcomeCase{
            {"ReadWriteStandardOutputNotCut"},
            {{"incoming.txt", kInput}, {"out.txt", kLong}},
            {},
            "trap '' XFSZ; ulimit -f 3; {tool} -o - 1<>out.txt",
            false,
            false,
            1,
            "proxysort: standard output: *\n",
            {{"incoming.txt", written(kInput)},
             {"out.txt", written(kList.substr(0, 1536) + kLong.substr(1536))}}},
        OutcomeCase{
            {"SizeLimitAfterHeader"},
            {{"incoming.txt", kInput}},
            {},
            kLimit + "{ echo '# list'; {tool} -o -; } >out.txt",
            false,
            false,
            1,
            "proxysort: standard output: *\n",
            {{"incoming.txt", written(kInput)},
             {"out.txt", written("# list\n" +
                                 wholeLinesWithin(kList, kLimitBytes - 7))}}}),
    RowName());

// A symbolic link named as the list stays a link; the file it leads to is
// replaced, its new file made beside it.
TEST_F(ToolTest, LinkedListStaysLink) {
  makeTree(work_, {{"incoming.txt", kInput}, {"lists/kept.txt", kOld}});
  fs::create_symlink("lists/kept.txt", out());
  EXPECT_EQ(run(), 0) << stderr_;
  EXPECT_EQ(fs::read_symlink(out()), "lists/kept.txt");
  EXPECT_EQ(readTree(work_), (Tree{{"incoming.txt", kInput},
                                   {"lists", kFolder},
                                   {"lists/kept.txt", kList},
                                   {"New_proxy_list.txt", kList}}));
}

// The old list's owner and group go to the new list. Only root may give a
// file away, so this runs only where the tests run as root (as in CI).
TEST_F(ToolTest, OldListKeepsItsOwner) {
  if (windowsTool() || geteuid() != 0) GTEST_SKIP() << "needs root";
  writeFile(in(), kInput);
  writeFile(out(), kOld);
  ASSERT_EQ(chown(out().c_str(), 65534, 65534), 0);
  EXPECT_EQ(run(), 0) << stderr_;
  struct stat st;
  ASSERT_EQ(stat(out().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(readFile(out()), kList);
}

// A run ended by a signal while it writes its list leaves the old list whole
// and removes its new file.
struct SignalCase : NamedRow {
  int signal;
};

class TerminatedRunTest : public ToolTest,
                          public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminatedRunTest, KeepsOldList) {
  if (emulated()) GTEST_SKIP() << "the signal would reach the emulator";
  const int signal = GetParam().signal;
  // Long enough to write that the new file is seen while it is written.
  writeFile(in(), numberedEntries(99'999));
  writeFile(out(), kOld);
  bool caught = false;
  for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a user's terminal would deliver it, whatever this process
      // ignores; and no core file in the folder.
      ::signal(signal, SIG_DFL);
      const struct rlimit noCore {};
      setrlimit(RLIMIT_CORE, &noCore);
      if (chdir(work_.c_str()) != 0) _exit(127);
      execl(PROXYSORT_BINARY, PROXYSORT_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    const fs::path staged =
        work_ / ("New_proxy_list.txt.proxysort-" + std::to_string(child));
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (!fs::exists(staged)) continue;
      kill(child, SIGSTOP);
      kill(child, signal);
      kill(child, SIGCONT);
      waitpid(child, &status, 0);
      caught = true;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
          << "status " << status;
    }
    if (!caught) writeFile(out(), kOld);  // it finished first: again
  }
  ASSERT_TRUE(caught) << "the run never showed its new file";
  EXPECT_EQ(readFile(out()), kOld);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"New_proxy_list.txt", "incoming.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminatedRunTest,
    ::testing::Values(
        SignalCase{{"Hangup"}, SIGHUP}, SignalCase{{"Interrupt"}, SIGINT},
        SignalCase{{"Quit"}, SIGQUIT}, SignalCase{{"BrokenPipe"}, SIGPIPE},
        SignalCase{{"Alarm"}, SIGALRM}, SignalCase{{"Terminate"}, SIGTERM},
        SignalCase{{"User1"}, SIGUSR1}, SignalCase{{"User2"}, SIGUSR2},
        SignalCase{{"CpuLimit"}, SIGXCPU},
        SignalCase{{"VirtualAlarm"}, SIGVTALRM},
        SignalCase{{"Profiling"}, SIGPROF}),
    RowName());

// A hangup the caller ignores (nohup) stays ignored while the list is
// written: the run writes its list.
TEST_F(ToolTest, IgnoredHangupStaysIgnored) {
  if (emulated()) GTEST_SKIP() << "the signal would reach the emulator";
  writeFile(in(), numberedEntries(99'999));
  writeFile(out(), kOld);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    if (chdir(work_.c_str()) != 0) _exit(127);
    execl(PROXYSORT_BINARY, PROXYSORT_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  const fs::path staged =
      work_ / ("New_proxy_list.txt.proxysort-" + std::to_string(child));
  int status = 0;
  bool hungUp = false;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (hungUp || !fs::exists(staged)) continue;
    kill(child, SIGSTOP);
    kill(child, SIGHUP);
    kill(child, SIGCONT);
    hungUp = true;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << (hungUp ? "" : ", never hung up");
  EXPECT_TRUE(readFile(out()) == numberedList(99'999));
}

// A relative link in another folder leads on from its own folder, not from
// the working one.
TEST_F(ToolTest, RelativeLinkFollowedFromItsFolder) {
  if (windowsTool()) GTEST_SKIP() << "POSIX links only";
  makeTree(
      work_,
      {{"incoming.txt", kInput}, {"d/real.txt", kOld}, {"real.txt", kOld}});
  fs::create_symlink("real.txt", work_ / "d/list.txt");
  EXPECT_EQ(run("-o d/list.txt"), 0) << stderr_;
  EXPECT_EQ(fs::read_symlink(work_ / "d/list.txt"), "real.txt");
  EXPECT_EQ(readFile(work_ / "d/real.txt"), kList);
  EXPECT_EQ(readFile(work_ / "real.txt"), kOld);
}

// A FIFO named as the list: the run waits for a reader, and a signal still
// ends it meanwhile.
TEST_F(ToolTest, WaitingForAFifoEndsBySignal) {
  if (emulated()) GTEST_SKIP() << "the signal would reach the emulator";
  writeFile(in(), kInput);
  ASSERT_EQ(mkfifo((work_ / "list.fifo").c_str(), 0644), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGTERM, SIG_DFL);
    if (chdir(work_.c_str()) != 0) _exit(127);
    execl(PROXYSORT_BINARY, PROXYSORT_BINARY, "-o", "list.fifo",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  usleep(200'000);  // into the open that waits
  kill(child, SIGTERM);
  int status = 0;
  for (int wait = 0; wait < 300 && waitpid(child, &status, WNOHANG) == 0;
       ++wait) {
    usleep(10'000);
  }
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "SIGTERM did not end the run within 3 s";
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// The Windows programs under Wine: a replaced list keeps its hidden
// attribute (read-only lists are never replaced: ReadOnlyListNotReplaced).
TEST_F(ToolTest, HiddenListStaysHidden) {
  if (!windowsTool()) GTEST_SKIP() << "Windows attributes";
  const std::string command = toolCommand();
  const std::string wine = command.substr(0, command.find(' '));
  const std::string attrib =
      "cd " + quoted(work_.string()) + " && " + wine + " cmd /c attrib ";
  writeFile(in(), kInput);
  writeFile(out(), kOld);
  ASSERT_EQ(std::system((attrib + "+h New_proxy_list.txt").c_str()), 0);
  EXPECT_EQ(run(), 0) << stderr_;
  EXPECT_EQ(readFile(out()), kList);
  std::string shown;
  if (FILE* pipe = popen((attrib + "New_proxy_list.txt").c_str(), "r")) {
    for (int c; (c = std::fgetc(pipe)) != EOF;) shown += static_cast<char>(c);
    pclose(pipe);
  }
  EXPECT_NE(shown.substr(0, shown.find(':')).find('H'), std::string::npos)
      << shown;
}

// The console program under Wine: Ctrl+C (SIGINT to Wine) while the list is
// written removes the new file and leaves the old list. The windowless
// program has no console to press it in.
TEST_F(ToolTest, InterruptedConsoleProgramKeepsOldList) {
  if (!windowsTool() || toolCommand().find("proxysortw") != std::string::npos) {
    GTEST_SKIP() << "the Windows console program";
  }
  writeFile(in(), numberedEntries(300'000, true));
  writeFile(out(), kOld);
  const std::string command = "exec " + toolCommand() + " >/dev/null 2>&1";
  const auto staged = [&] {
    for (const auto& entry : fs::directory_iterator(work_)) {
      if (entry.path().filename().string().rfind(
              "New_proxy_list.txt.proxysort-", 0) == 0) {
        return true;
      }
    }
    return false;
  };
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGINT, SIG_DFL);
      if (chdir(work_.c_str()) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c", command.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (!staged()) continue;
      kill(child, SIGINT);
      waitpid(child, &status, 0);
      caught = true;
    }
    if (!caught) writeFile(out(), kOld);  // it finished first: again
  }
  ASSERT_TRUE(caught) << "the run never showed its new file";
  EXPECT_EQ(readFile(out()), kOld);
  EXPECT_FALSE(staged());
}

// A link to nothing: the list is made where it leads, and the link stays.
TEST_F(ToolTest, LinkToNothingStaysLink) {
  // Wine shows a POSIX link to nothing as no file at all.
  if (windowsTool()) GTEST_SKIP() << "POSIX links only";
  makeTree(work_, {{"incoming.txt", kInput}, {"lists", kFolder}});
  fs::create_symlink("lists/new.txt", out());
  EXPECT_EQ(run(), 0) << stderr_;
  EXPECT_EQ(fs::read_symlink(out()), "lists/new.txt");
  EXPECT_EQ(readTree(work_), (Tree{{"incoming.txt", kInput},
                                   {"lists", kFolder},
                                   {"lists/new.txt", kList},
                                   {"New_proxy_list.txt", kList}}));
}

TEST_F(ToolTest, LinkLoopFailsAndChangesNothing) {
  if (windowsTool()) GTEST_SKIP() << "POSIX links only";
  writeFile(in(), kInput);
  fs::create_symlink("New_proxy_list.txt", out());
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(messageLine(0),
            "proxysort: New_proxy_list.txt: Too many levels of symbolic links");
  EXPECT_EQ(fs::read_symlink(out()), "New_proxy_list.txt");
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), {}), 2);
}

// In a sticky folder, a list of another user's that this user may write:
// the new file could not take its name, so the list is written in place,
// still its owner's. Needs root to play both users, as in CI.
TEST_F(ToolTest, StickyFolderListOfAnotherWrittenInPlace) {
  if (emulated() || geteuid() != 0) GTEST_SKIP() << "needs root";
  fs::permissions(base_, fs::perms(0755));
  writeFile(in(), kInput);
  writeFile(out(), kOld);
  ASSERT_EQ(chmod(work_.c_str(), 01777), 0);
  ASSERT_EQ(chown(out().c_str(), 65533, 65533), 0);
  ASSERT_EQ(chmod(out().c_str(), 0666), 0);
  const int status =
      run("", "setpriv --reuid=65534 --regid=65534 --clear-groups ");
  fs::permissions(work_, fs::perms::owner_all);
  EXPECT_EQ(status, 0) << stderr_;
  EXPECT_EQ(readFile(out()), kList);
  struct stat st;
  ASSERT_EQ(stat(out().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65533u);
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), {}), 2);
}

// A folder with no free inode: the new file cannot be made, so the run
// fails, the old list whole (it is not written in place, which would cut
// it where the disk fills).
TEST_F(ToolTest, NoFreeInodeKeepsOldList) {
  if (emulated() || geteuid() != 0 ||
      std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace here";
  }
  makeTree(work_, {{"incoming.txt", kInput}, {"full", kFolder}});
  const std::string script =
      "cd " + quoted(work_.string()) +
      " && mount -t tmpfs -o size=64k,nr_inodes=3 none full"
      " && printf old >full/list.txt"
      " && { i=0; while touch full/f$i 2>/dev/null; do i=$((i+1)); done; }; " +
      toolCommand() +
      " -o full/list.txt 2>../stderr; echo $? >../status;"
      " cat full/list.txt >../after; ls full >../names";
  writeFile(base_ / "script", script);
  std::system(("unshare -m sh " + quoted((base_ / "script").string())).c_str());
  EXPECT_EQ(readFile(base_ / "status"), "1\n");
  EXPECT_EQ(readFile(base_ / "stderr"),
            "proxysort: full/list.txt: No space left on device\n");
  EXPECT_EQ(readFile(base_ / "after"), "old");
  EXPECT_EQ(readFile(base_ / "names"), "f0\nlist.txt\n");
}

// A list mounted on its own, as a container's single-file volume: the
// rename is refused after the list is written, so it is written in place.
TEST_F(ToolTest, ListMountedOnItsOwnWrittenInPlace) {
  if (emulated() || geteuid() != 0 ||
      std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace here";
  }
  // Longer than the new list: nothing of it may stay past the new one.
  writeFile(in(), kInput);
  writeFile(out(), kOld);
  writeFile(base_ / "volume.txt", kList + kLong);
  const std::string prelude = "mount --bind " +
                              quoted((base_ / "volume.txt").string()) + " " +
                              quoted(out().string()) + " && ";
  writeFile(base_ / "script",
            "cd " + quoted(work_.string()) + " && " + prelude + toolCommand());
  const std::string command = "unshare -m sh " +
                              quoted((base_ / "script").string()) + " 2>" +
                              quoted((base_ / "stderr").string());
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(base_ / "stderr");
  EXPECT_EQ(readFile(base_ / "volume.txt"), kList);
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), {}), 2);
}

// A list bind-mounted onto itself on a small file system of its own, in a
// mount namespace: the new file fits beside it, but the rename is refused
// and the copy over the list needs room for the list a second time. Runs
// `tool` (the tool's words after its name) under `wrapper`, then keeps the
// status, the messages, the list and the folder's names beside the work
// folder. False where no mount namespace can be made.
bool runOnBoundList(const fs::path& work, const std::string& wrapper,
                    const std::string& tool, const char* room = "400k") {
  if (emulated() || geteuid() != 0 ||
      std::system("unshare -m true 2>/dev/null") != 0) {
    return false;
  }
  // 20,000 lines of about 16 bytes: 300 KiB, in 400 KiB.
  writeFile(work / "big.txt", numberedEntries(20'000, true));
  const std::string script =
      "cd " + quoted(work.string()) +
      " && mkdir t && mount -t tmpfs -o size=" + room +
      " none t && mkdir t/dir"
      " && printf '192.0.2.1:80\\r\\n' >t/dir/list.txt"
      " && mount --bind t/dir/list.txt t/dir/list.txt && " +
      wrapper + toolCommand() + " " + tool +
      " 2>../stderr; echo $? >../status;"
      " cat t/dir/list.txt >../after; ls t/dir >../names;"
      " cat t/dir/list.txt.proxysort-* >../kept 2>/dev/null";
  writeFile(work.parent_path() / "script", script);
  std::system(
      ("unshare -m sh " + quoted((work.parent_path() / "script").string()))
          .c_str());
  return true;
}

bool straced() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// The copy after a refused rename finds the full disk before it touches
// the list: the old list whole, the new file gone.
TEST_F(ToolTest, BoundListOnAFullDiskKeepsOldList) {
  if (!runOnBoundList(work_, "", "big.txt -o t/dir/list.txt")) {
    GTEST_SKIP() << "no mount namespace here";
  }
  EXPECT_EQ(readFile(base_ / "status"), "1\n");
  EXPECT_EQ(readFile(base_ / "stderr"),
            "proxysort: t/dir/list.txt: No space left on device\n");
  EXPECT_EQ(readFile(base_ / "after"), kOld);
  EXPECT_EQ(readFile(base_ / "names"), "list.txt\n");
}

// What the list holds after a run.
enum class Left {
  kOld,
  kNew,
  kSpoilt,  // neither: the copy failed midway, and the new file is kept
};

struct CopyCase : NamedRow {
  const char* strace;    // what strace does to the run's system calls
  const char* status;    // the run's, as the shell says it
  Left list;             // what the list holds
  const char* message;   // the first of the run's words, if any
  const char* leftOver;  // the folder's names
};

class CopyOverTest : public ToolTest,
                     public ::testing::WithParamInterface<CopyCase> {};

// A signal or a failure at each step of the copy after a refused rename:
// the old list whole, or the new one whole, in the list or in the new
// file that the message names. Room for the list twice over; the list
// takes five of the copy's writes.
TEST_P(CopyOverTest, LeavesOneWholeList) {
  const CopyCase& row = GetParam();
  if (!straced()) GTEST_SKIP() << "no strace here";
#ifdef PROXYSORT_SANITIZED
  // LeakSanitizer cannot run under ptrace, and the sanitizers' runtime
  // makes system calls of its own, which the count of writes would meet.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  const std::string wrapper =
      std::string("strace -f -o /dev/null ") + row.strace + " ";
  if (!runOnBoundList(work_, wrapper, "big.txt -o t/dir/list.txt", "2m")) {
    GTEST_SKIP() << "no mount namespace here";
  }
  const std::string newList = numberedList(20'000, true);
  EXPECT_EQ(readFile(base_ / "status"), row.status);
  if (row.list != Left::kSpoilt) {
    EXPECT_TRUE(readFile(base_ / "after") ==
                (row.list == Left::kNew ? newList : kOld));
  }
  const std::string stderrText = readFile(base_ / "stderr");
  EXPECT_EQ(stderrText.substr(0, std::string(row.message).size()), row.message)
      << stderrText;
  const std::string names = readFile(base_ / "names");
  EXPECT_TRUE(matches(names, row.leftOver)) << names;
  if (std::string(row.leftOver).find('*') != std::string::npos) {
    // The new file the message names holds the new list, whole.
    const std::string kept = names.substr(names.find('\n') + 1);
    EXPECT_NE(stderrText.find("; the new list is in t/dir/" +
                              kept.substr(0, kept.size() - 1) + "\n"),
              std::string::npos)
        << stderrText;
    EXPECT_TRUE(readFile(base_ / "kept") == newList);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyOverTest,
    ::testing::Values(
        // Before the list is touched: the old list, nothing left over.
        CopyCase{{"SignalAtTheClaim"},
                 "-e trace=fallocate -e inject=fallocate:signal=TERM",
                 "143\n",
                 Left::kOld,
                 "",
                 "list.txt\n"},
        // While it is overwritten (the copy's second write, after the
        // list's 20,000 lines), held: the new list, then the signal.
        CopyCase{{"SignalWhileOverwriting"},
                 "-e trace=write -e inject=write:signal=TERM:when=20002",
                 "143\n",
                 Left::kNew,
                 "",
                 "list.txt\n"},
        // A failure and a signal at once at that write: the list is spoilt,
        // so the signal waits until the new file is kept and named.
        CopyCase{{"FailureAndSignalWhileOverwriting"},
                 "-e trace=write "
                 "-e inject=write:error=EIO:signal=TERM:when=20002",
                 "143\n",
                 Left::kSpoilt,
                 "proxysort: t/dir/list.txt: Input/output error; the new list "
                 "is in t/dir/list.txt.proxysort-",
                 "list.txt\nlist.txt.proxysort-*\n"},
        // The copy fails after touching the list (its sync, the last step):
        // the new file stays, and the message names it.
        CopyCase{{"FailedCopyKeepsTheNewFile"},
                 "-e trace=fsync -e inject=fsync:error=EIO:when=2",
                 "1\n",
                 Left::kNew,
                 "proxysort: t/dir/list.txt: Input/output error; the new list "
                 "is in t/dir/list.txt.proxysort-",
                 "list.txt\nlist.txt.proxysort-*\n"}),
    RowName());

// The system calls that decide what a power cut leaves: each file opened,
// synced or renamed, as "sync NAME" and "rename NAME" in order, NAME the
// file's path as the run opened it.
// The first quoted text after `from` in `line`; empty for none.
std::string quotedAfter(const std::string& line, std::size_t from) {
  const std::size_t open = line.find('"', from);
  if (open == std::string::npos) return "";
  const std::size_t close = line.find('"', open + 1);
  return close == std::string::npos ? ""
                                    : line.substr(open + 1, close - open - 1);
}

// The digits at `from` in `line`.
std::string digitsAt(const std::string& line, std::size_t from) {
  const std::size_t end = line.find_first_not_of("0123456789", from);
  return line.substr(from, end == std::string::npos ? end : end - from);
}

// (No std::regex: GCC 12 warns inside it under the sanitizers.)
std::vector<std::string> syncsAndRenames(const std::string& trace) {
  std::map<std::string, std::string> opened;  // descriptor: path
  std::vector<std::string> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t result = line.rfind(" = ");
    if (const std::size_t at = line.find("openat(");
        at != std::string::npos && result != std::string::npos) {
      opened[digitsAt(line, result + 3)] = quotedAfter(line, at);
    } else if (const std::size_t sync = line.find("fsync(");
               sync != std::string::npos) {
      calls.push_back("sync " + opened[digitsAt(line, sync + 6)]);
    } else if (const std::size_t data = line.find("fdatasync(");
               data != std::string::npos) {
      calls.push_back("sync " + opened[digitsAt(line, data + 10)]);
    } else if (const std::size_t rename = line.find("rename");
               rename != std::string::npos) {
      calls.push_back("rename " + quotedAfter(line, rename));
    }
  }
  return calls;
}

// The new file reaches the disk before it takes the list's name, and the
// folder's new entry after: what a power cut finds is the old list or the
// new one, whole. Seen as the kernel is asked, through strace: a seam in
// the tool would show only what the tool means to do.
TEST_F(ToolTest, SyncedBeforeItsRenameAndTheFolderAfter) {
  if (emulated() || windowsTool() || !straced()) {
    GTEST_SKIP() << "strace on the native tool";
  }
  if (kSanitized) GTEST_SKIP() << "LeakSanitizer cannot run under ptrace";
  writeFile(in(), kInput);
  writeFile(out(), kOld);
  ASSERT_EQ(run("",
                "strace -f -qq -e trace=openat,fsync,fdatasync,rename,"
                "renameat,renameat2 -o ../trace "),
            0)
      << stderr_;
  const std::vector<std::string> calls =
      syncsAndRenames(readFile(base_ / "trace"));
  EXPECT_TRUE(matches(calls.size() == 3 ? calls[0] : "",
                      "sync New_proxy_list.txt.proxysort-*"))
      << ::testing::PrintToString(calls);
  EXPECT_TRUE(matches(calls.size() == 3 ? calls[1] : "",
                      "rename New_proxy_list.txt.proxysort-*"))
      << ::testing::PrintToString(calls);
  EXPECT_EQ(calls.size() == 3 ? calls[2] : "", "sync .")
      << ::testing::PrintToString(calls);
  EXPECT_EQ(readFile(out()), kList);
}

// Written in place (the list is mounted from another file system, so no
// new file can take its name), a disk too small for the new list leaves
// the old one whole: the room is claimed before the first line.
TEST_F(ToolTest, InPlaceOnAFullDiskKeepsOldList) {
  if (emulated() || geteuid() != 0 ||
      std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace here";
  }
  writeFile(in(), numberedEntries(20'000, true));
  writeFile(out(), kOld);
  const std::string script =
      "cd " + quoted(base_.string()) +
      " && mkdir t && mount -t tmpfs -o size=64k none t"
      " && cp work/New_proxy_list.txt t/volume.txt"
      " && mount --bind t/volume.txt work/New_proxy_list.txt && cd work && " +
      toolCommand() +
      " 2>../stderr; echo $? >../status;"
      " cat ../t/volume.txt >../after";
  writeFile(base_ / "script", script);
  std::system(("unshare -m sh " + quoted((base_ / "script").string())).c_str());
  EXPECT_EQ(readFile(base_ / "status"), "1\n");
  EXPECT_EQ(readFile(base_ / "stderr"),
            "proxysort: New_proxy_list.txt: No space left on device\n");
  EXPECT_EQ(readFile(base_ / "after"), kOld);
}

struct InPlaceCase : NamedRow {
  const char* strace;  // what strace does to the run's system calls
  const char* status;  // the run's, as the shell says it
  bool newList;        // the list is the new one, else the old one
};

class InPlaceSignalTest : public ToolTest,
                          public ::testing::WithParamInterface<InPlaceCase> {};

// Written in place (the list is mounted from another file system, so no
// new file can take its name), a signal at each step leaves the old list
// or the new one, whole, never new at its head and old after: the ending
// signals are held from the first write until the list is cut to its new
// size. The old list is the longer; the new one takes 20,000 writes.
TEST_P(InPlaceSignalTest, LeavesOneWholeList) {
  const InPlaceCase& row = GetParam();
  if (!straced()) GTEST_SKIP() << "no strace here";
#ifdef PROXYSORT_SANITIZED
  // As for CopyOverTest: no ptrace, and system calls of the runtime's own.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  if (emulated() || geteuid() != 0 ||
      std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace here";
  }
  std::string oldList;
  for (int i = 0; i < 20'000; ++i) oldList += "198.51.100.7:3128\r\n";
  writeFile(in(), numberedEntries(20'000, true));
  writeFile(out(), kOld);
  writeFile(base_ / "old.txt", oldList);
  const std::string script =
      "cd " + quoted(base_.string()) +
      " && mkdir t && mount -t tmpfs -o size=2m none t"
      " && cp old.txt t/volume.txt"
      " && mount --bind t/volume.txt work/New_proxy_list.txt && cd work && "
      "strace -f -o /dev/null " +
      row.strace + " " + toolCommand() +
      " 2>../stderr; echo $? >../status;"
      " cat ../t/volume.txt >../after";
  writeFile(base_ / "script", script);
  std::system(("unshare -m sh " + quoted((base_ / "script").string())).c_str());
  EXPECT_EQ(readFile(base_ / "status"), row.status)
      << readFile(base_ / "stderr");
  EXPECT_TRUE(readFile(base_ / "after") ==
              (row.newList ? numberedList(20'000, true) : oldList));
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), {}), 2);
}

INSTANTIATE_TEST_SUITE_P(
    InPlace, InPlaceSignalTest,
    ::testing::Values(
        // Before the first write: the old list.
        InPlaceCase{{"SignalAtTheClaim"},
                    "-e trace=fallocate -e inject=fallocate:signal=TERM",
                    "143\n",
                    false},
        // Held: the new list, whole, then the signal.
        InPlaceCase{{"SignalAtTheSecondWrite"},
                    "-e trace=write -e inject=write:signal=TERM:when=2",
                    "143\n",
                    true},
        // At the last line: the old list's tail past the new one is cut
        // before the signal acts.
        InPlaceCase{{"SignalAtTheLastWrite"},
                    "-e trace=write -e inject=write:signal=TERM:when=20000",
                    "143\n",
                    true}),
    RowName());

// Standard input ends once: named again after its end mark it holds nothing,
// however much followed the mark.
TEST_F(ToolTest, StandardInputEndsOnceAtItsMark) {
  const std::string input =
      "192.0.2.1:80\n\x1a" + std::string(70'000, ' ') + numberedEntries(5000);
  EXPECT_EQ(runPiped("- - -o -", input), 0) << stderr_;
  EXPECT_EQ(stdout_, "192.0.2.1:80\r\n");
}

}  // namespace
}  // namespace proxysort

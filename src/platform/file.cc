#include "platform/file.h"

#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "platform/wide_text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#endif

namespace proxysort {

namespace {

// The system's calls under each platform's names. Each returns what its
// POSIX namesake returns; a failure leaves its reason for lastSystemError.
constexpr std::intptr_t kNoFile = -1;

// Requests stay far below what Windows' 32-bit counts can take.
constexpr std::size_t kMaxRequest = std::size_t{1} << 30;

// Tries at a free name for the new file before writing in place instead.
constexpr int kStagingAttempts = 100;

std::size_t requestSize(std::size_t size) {
  return size < kMaxRequest ? size : kMaxRequest;
}

// The new file's name: the list's own first, so that a person who finds
// one left by a run killed outright sees whose it is.
std::string stagedName(const std::string& target, unsigned long process,
                       int attempt) {
  std::string name = target;
  name.append(".proxysort-").append(std::to_string(process));
  if (attempt > 0) name.append("-").append(std::to_string(attempt));
  return name;
}

// A new file that a file replaces, once written.
struct Staging {
  std::string staged;  // empty: the file is written directly
  std::string target;
};

#ifdef _WIN32

HANDLE handleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// Others may go on reading and writing the file meanwhile, as on POSIX.
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::intptr_t createFile(const std::string& name, DWORD access,
                         DWORD disposition) {
  const HANDLE file =
      CreateFileW(widened(name).c_str(), access, kShareAll, nullptr,
                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kNoFile
                                      : reinterpret_cast<std::intptr_t>(file);
}

std::intptr_t openFile(const std::string& name, File::Mode mode) {
  if (mode == File::Mode::kReplace) {
    return createFile(name, GENERIC_WRITE, CREATE_ALWAYS);
  }
  return createFile(name, GENERIC_READ,
                    mode == File::Mode::kRead ? OPEN_EXISTING : OPEN_ALWAYS);
}

// The new file that `name` is written into, or `name` itself where it is
// no file on disk or no new file can be made beside it.
// The file an open handle leads to, through any symbolic link; `name` where
// the system cannot tell.
std::string finalName(std::intptr_t file, const std::string& name) {
  wchar_t path[32768];
  const DWORD size = GetFinalPathNameByHandleW(
      handleOf(file), path, sizeof path / sizeof path[0], FILE_NAME_NORMALIZED);
  if (size == 0 || size >= sizeof path / sizeof path[0]) return name;
  return narrowed(std::wstring(path, size));
}

std::intptr_t openReplacement(const std::string& name, Staging* staging) {
  // A list that cannot be written in place (read-only, held by another
  // program) is not replaced either: this open says why.
  const std::intptr_t old = createFile(name, GENERIC_WRITE, OPEN_EXISTING);
  if (old == kNoFile && GetLastError() != ERROR_FILE_NOT_FOUND) return kNoFile;
  std::string target = name;
  if (old != kNoFile) {
    const DWORD type = GetFileType(handleOf(old));
    if (type == FILE_TYPE_DISK) target = finalName(old, name);
    CloseHandle(handleOf(old));
    if (type != FILE_TYPE_DISK) return openFile(name, File::Mode::kReplace);
    // The open above refuses it already, but for an administrator's.
    const DWORD attributes = GetFileAttributesW(widened(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return kNoFile;
    }
  }
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    std::string staged = stagedName(target, GetCurrentProcessId(), attempt);
    const std::intptr_t file = createFile(staged, GENERIC_WRITE, CREATE_NEW);
    if (file != kNoFile) {
      *staging = {std::move(staged), target};
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  // A folder the user may not add to: the list is written in place.
  return openFile(target, File::Mode::kReplace);
}

std::intptr_t standardFile(File::Mode mode) {
  const HANDLE file = GetStdHandle(
      mode == File::Mode::kReplace ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE);
  if (file == nullptr || file == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kNoFile;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

// Where the next byte written to `file` goes, if it is a file on disk that
// can be cut back to there; -1 otherwise. A file opened for appending (cmd's
// ">>") is already at its end.
std::int64_t writePosition(std::intptr_t file) {
  LARGE_INTEGER at;
  const LARGE_INTEGER none{};
  if (GetFileType(handleOf(file)) != FILE_TYPE_DISK ||
      !SetFilePointerEx(handleOf(file), none, &at, FILE_CURRENT)) {
    return -1;
  }
  return at.QuadPart;
}

long long readFile(std::intptr_t file, char* buffer, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(handleOf(file), buffer, static_cast<DWORD>(size), &got,
               nullptr)) {
    return got;
  }
  // A pipe whose writer has closed it has simply ended.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

long long writeFile(std::intptr_t file, const char* bytes, std::size_t size) {
  DWORD put = 0;
  if (!WriteFile(handleOf(file), bytes, static_cast<DWORD>(size), &put,
                 nullptr)) {
    return -1;
  }
  if (put == 0) SetLastError(ERROR_WRITE_FAULT);
  return put;
}

bool interrupted() { return false; }

void cutFile(std::intptr_t file, std::uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(handleOf(file), at, nullptr, FILE_BEGIN)) {
    SetEndOfFile(handleOf(file));
  }
}

bool closeFile(std::intptr_t file) { return CloseHandle(handleOf(file)); }

bool replaceFile(const std::string& staged, const std::string& target) {
  return MoveFileExW(widened(staged).c_str(), widened(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING);
}

void removeFile(const std::string& name) { DeleteFileW(widened(name).c_str()); }

// The new file's name while it exists, for Ctrl+C and the console's close
// to remove it before the process ends.
wchar_t* volatile gStaged = nullptr;

BOOL WINAPI removeStaged(DWORD) {
  if (wchar_t* staged = gStaged) DeleteFileW(staged);
  return FALSE;  // the process ends as it would have
}

void guardStaged(const std::string& staged) {
  gStaged = _wcsdup(widened(staged).c_str());
  SetConsoleCtrlHandler(removeStaged, TRUE);
}

// Ctrl+C is handled on a thread of its own, which finds the name set.
class HeldSignals {
 public:
  HeldSignals() {}
};

void unguardStaged() {
  SetConsoleCtrlHandler(removeStaged, FALSE);
  wchar_t* staged = gStaged;
  gStaged = nullptr;
  std::free(staged);
}

#else

std::intptr_t openFile(const std::string& name, File::Mode mode) {
  // With O_CREAT but without O_TRUNC a missing input is created and one
  // that appears in between is never emptied.
  const int flags = mode == File::Mode::kRead ? O_RDONLY
                    : mode == File::Mode::kReadOrCreate
                        ? O_RDONLY | O_CREAT
                        : O_WRONLY | O_CREAT | O_TRUNC;
  return ::open(name.c_str(), flags, 0666);
}

// The file that `name` leads to: a symbolic link's final file, so that the
// link stays a link. A link to nothing is written through, as ever.
std::string finalName(const std::string& name) {
  struct stat link;
  if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
  char* final = ::realpath(name.c_str(), nullptr);
  if (final == nullptr) return name;
  std::string found(final);
  std::free(final);
  return found;
}

// Gives the new file the old one's owner, group and permissions, as far as
// the process may; the mode last, as a change of owner clears set-user-ID.
void takeOver(int file, const struct stat& old) {
  if (::fchown(file, old.st_uid, old.st_gid) != 0 &&
      ::fchown(file, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither is the process's to give: the new file stays its own.
  }
  if (::fchmod(file, old.st_mode & 07777) != 0) {
    // The process created it, so this only fails on odd file systems.
  }
}

// The new file that `name` is written into, or `name` itself where it is
// no regular file or no new file can be made beside it.
std::intptr_t openReplacement(const std::string& name, Staging* staging) {
  const std::string target = finalName(name);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // Devices, FIFOs, and folders, which fail as ever.
  if (exists && !S_ISREG(old.st_mode))
    return openFile(name, File::Mode::kReplace);
  if (exists) {
    // A list the user may not write in place is not replaced either: this
    // open says why.
    const int probe = ::open(target.c_str(), O_WRONLY | O_NOCTTY);
    if (probe < 0) return kNoFile;
    ::close(probe);
  }
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    std::string staged =
        stagedName(target, static_cast<unsigned long>(::getpid()), attempt);
    const int file = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL,
                            exists ? 0600 : 0666);
    if (file >= 0) {
      if (exists) takeOver(file, old);
      *staging = {std::move(staged), target};
      return file;
    }
    if (errno != EEXIST) break;
  }
  // A folder the user may not add to: the list is written in place.
  return openFile(target, File::Mode::kReplace);
}

std::intptr_t standardFile(File::Mode mode) {
  return mode == File::Mode::kReplace ? STDOUT_FILENO : STDIN_FILENO;
}

// Where the next byte written to `file` goes, if it is a regular file that
// can be cut back to there; -1 otherwise. In append mode that is its end.
std::int64_t writePosition(std::intptr_t file) {
  const int fd = static_cast<int>(file);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1) return -1;
  if (flags & O_APPEND) return st.st_size;
  return ::lseek(fd, 0, SEEK_CUR);
}

long long readFile(std::intptr_t file, char* buffer, std::size_t size) {
  return ::read(static_cast<int>(file), buffer, size);
}

long long writeFile(std::intptr_t file, const char* bytes, std::size_t size) {
  const long long put = ::write(static_cast<int>(file), bytes, size);
  if (put == 0) errno = EIO;
  return put;
}

bool interrupted() { return errno == EINTR; }

void cutFile(std::intptr_t file, std::uint64_t size) {
  if (::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) != 0) {
    return;  // the file then keeps what it took
  }
}

bool closeFile(std::intptr_t file) {
  return ::close(static_cast<int>(file)) == 0;
}

bool replaceFile(const std::string& staged, const std::string& target) {
  return ::rename(staged.c_str(), target.c_str()) == 0;
}

void removeFile(const std::string& name) { ::unlink(name.c_str()); }

// The signals that end a run while its new file exists: the handler removes
// the file, then the signal ends the process as it would have. Signals the
// caller ignores stay ignored (nohup, a shell's trap '').
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGXFSZ};
const char* volatile gStaged = nullptr;
struct sigaction gBefore[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void removeStaged(int signal) {
  if (const char* staged = gStaged) ::unlink(staged);
  ::raise(signal);  // SA_RESETHAND restored the default; it ends the run
}

void guardStaged(const std::string& staged) {
  gStaged = staged.c_str();
  struct sigaction action {};
  action.sa_handler = removeStaged;
  action.sa_flags = SA_RESETHAND;
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &gBefore[i]);
    if (gBefore[i].sa_handler != SIG_IGN) {
      sigaction(kEndingSignals[i], &action, nullptr);
    }
  }
}

// Holds back the ending signals while it lives, so that none comes between
// the new file's making and its guard.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

void unguardStaged() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &gBefore[i], nullptr);
  }
  gStaged = nullptr;
}

#endif

}  // namespace

File::~File() {
  if (file_ != kNoFile && !standard_) closeFile(file_);
  if (!staged_.empty()) {
    removeFile(staged_);
    unguardStaged();
  }
}

bool File::open(const std::string& name, Mode mode) {
  label_ = name;
  if (mode == Mode::kReplace) {
    const HeldSignals held;
    Staging staging;
    file_ = openReplacement(name, &staging);
    staged_ = std::move(staging.staged);
    target_ = std::move(staging.target);
    if (!staged_.empty()) guardStaged(staged_);
    start_ = 0;
  } else {
    file_ = openFile(name, mode);
  }
  if (file_ == kNoFile) fail();
  return file_ != kNoFile;
}

bool File::openStandard(Mode mode, const std::string& label) {
  label_ = label;
  standard_ = true;
  file_ = standardFile(mode);
  if (file_ == kNoFile) {
    fail();
    return false;
  }
  if (mode == Mode::kReplace) start_ = writePosition(file_);
  return true;
}

bool File::close() {
  if (file_ == kNoFile) return status_.ok();
  const std::intptr_t file = file_;
  file_ = kNoFile;
  if (!standard_ && !closeFile(file) && status_.ok()) fail();
  if (!staged_.empty()) {
    if (status_.ok() && !replaceFile(staged_, target_)) fail();
    if (!status_.ok()) removeFile(staged_);
    unguardStaged();
    staged_.clear();
  }
  return status_.ok();
}

void File::fail() {
  if (status_.ok()) status_ = Status::failure(label_, lastSystemError());
}

std::size_t File::read(char* buffer, std::size_t size) {
  if (!status_.ok() || file_ == kNoFile) return 0;
  for (;;) {
    const long long got = readFile(file_, buffer, requestSize(size));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (!interrupted()) break;
  }
  fail();
  return 0;
}

bool File::write(std::string_view bytes) {
  if (!status_.ok() || file_ == kNoFile) return false;
  // The system may take part of a request (a full disk, a size limit) and
  // refuse the rest on the next call, which says why.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long long put =
        writeFile(file_, bytes.data() + done, requestSize(bytes.size() - done));
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && interrupted()) {
      continue;
    } else {
      fail();
      // A cut line could read as another, valid address. Cut even when the
      // call took nothing: a failed call may still have written part (as
      // Wine's does).
      if (start_ >= 0)
        cutFile(file_, static_cast<std::uint64_t>(start_) + size_);
      return false;
    }
  }
  size_ += bytes.size();
  return true;
}

}  // namespace proxysort

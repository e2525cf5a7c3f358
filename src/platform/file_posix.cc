// The system's side of File on POSIX systems.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/file_system.h"

namespace proxysort {

namespace {

// Tries at a free name for the new file before giving up.
constexpr int kStagingAttempts = 100;
// The longest name of one file that common file systems take.
constexpr std::size_t kMaxNameBytes = 255;
// Links followed before a name is taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The new file's name: the list's own first, so that a person who finds one
// left by a run killed outright sees whose it is; cut short where the list's
// name is near the longest a file may have.
std::string stagedName(const std::string& target, int attempt) {
  std::string suffix = ".proxysort-";
  suffix.append(std::to_string(::getpid()));
  if (attempt > 0) suffix.append("-").append(std::to_string(attempt));
  const std::size_t slash = target.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t room = kMaxNameBytes - suffix.size();
  std::string name(target, 0, nameAt + std::min(target.size() - nameAt, room));
  return name.append(suffix);
}

// A size limit is then a write's failure, "File too large", and not the
// process's end.
void ignoreSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

// Whether `name` is standard output's own file, as /dev/stdout is.
bool isStandardOutput(const std::string& name) {
  struct stat named;
  struct stat out;
  return ::stat(name.c_str(), &named) == 0 &&
         ::fstat(STDOUT_FILENO, &out) == 0 && named.st_dev == out.st_dev &&
         named.st_ino == out.st_ino;
}

// The file that `name` leads to through symbolic links, whether it exists or
// not, so that a link stays a link. False, with errno, on a loop.
bool finalName(const std::string& name, std::string* target) {
  std::string at = name;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = at;
      return true;
    }
    char link[PATH_MAX];
    const ssize_t size = ::readlink(at.c_str(), link, sizeof link);
    if (size < 0) return false;
    if (static_cast<std::size_t>(size) == sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    at = link[0] == '/' ? std::string(link, static_cast<std::size_t>(size))
                        : folderOf(at) + "/" +
                              std::string(link, static_cast<std::size_t>(size));
  }
  errno = ELOOP;
  return false;
}

// Whether the user may write the list in place: a list they may not is not
// replaced either, and this says why.
bool mayWrite(const std::string& target) {
  const int probe = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

// Whether the system will let a new file take the list's name: not where
// the list is mounted on its own (a container's single-file volume), nor in
// a sticky folder where both the list and the folder are another user's.
bool mayRename(const std::string& target, const struct stat& old) {
  struct stat folder;
  if (::stat(folderOf(target).c_str(), &folder) != 0) return true;
  if (folder.st_dev != old.st_dev) return false;
  const uid_t user = ::geteuid();
  return !(folder.st_mode & S_ISVTX) || user == 0 || user == old.st_uid ||
         user == folder.st_uid;
}

// The signals whose default ends the process: while the new file exists, the
// handler removes it, then the signal ends the process as it would have.
// Signals the caller ignores stay ignored (nohup, a shell's trap '').
// SIGKILL cannot be caught; SIGXFSZ is ignored for the run.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGPIPE,
                                  SIGALRM, SIGTERM,   SIGUSR1, SIGUSR2,
                                  SIGXCPU, SIGVTALRM, SIGPROF};
static_assert(std::size(kEndingSignals) <= 32, "one bit a signal");
// The new file's name, and the line that names a kept one, in memory of
// their own: the handler may read them at any moment, and nothing of them
// moves.
char gStaged[PATH_MAX];
char gNote[PATH_MAX + 1024];
std::size_t gNoteSize = 0;
volatile sig_atomic_t gGuarded = 0;  // the handler removes the new file
volatile sig_atomic_t gNoted = 0;    // the handler names the kept one
bool gCaught = false;                // the handler is set
struct sigaction gBefore[std::size(kEndingSignals)];

void endRun(int signal) {
  if (gGuarded) ::unlink(gStaged);
  if (gNoted && ::write(STDERR_FILENO, gNote, gNoteSize) < 0) {
    // Nothing more to do: the run ends either way.
  }
  ::raise(signal);  // SA_RESETHAND restored the default; it ends the run
}

void catchEndingSignals() {
  if (gCaught) return;
  struct sigaction action {};
  action.sa_handler = endRun;
  action.sa_flags = SA_RESETHAND;
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &gBefore[i]);
    if (gBefore[i].sa_handler != SIG_IGN) {
      sigaction(kEndingSignals[i], &action, nullptr);
    }
  }
  gCaught = true;
}

void guardStaged() {
  catchEndingSignals();
  gGuarded = 1;
}

void unguardStaged() {
  gGuarded = 0;
  if (!gCaught || gNoted) return;
  gCaught = false;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &gBefore[i], nullptr);
  }
}

// Gives the new file the old one's owner, group and mode, as far as the
// process may; the mode last, as a change of owner clears set-user-ID.
void takeOver(int file, const struct stat& old) {
  if (::fchown(file, old.st_uid, old.st_gid) != 0 &&
      ::fchown(file, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither is the process's to give: the new file stays its own.
  }
  if (::fchmod(file, old.st_mode & 07777) != 0) {
    // The process created it, so this only fails on odd file systems.
  }
}

enum class Made { kYes, kRefused, kFailed };

// Makes the new file beside `target`, guarded; kRefused where the folder
// refuses this user a new file, so that the list is written in place.
Made makeStaged(const std::string& target, const struct stat* old,
                Replacement* replacement) {
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    const std::string staged = stagedName(target, attempt);
    if (staged.size() >= sizeof gStaged) {
      errno = ENAMETOOLONG;
      return Made::kFailed;
    }
    int file;
    {
      // No signal comes between the new file's making and its guard.
      const EndingSignalsHeld held;
      file = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY,
                    old != nullptr ? 0600 : 0666);
      if (file >= 0) {
        std::memcpy(gStaged, staged.c_str(), staged.size() + 1);
        guardStaged();
      }
    }
    if (file >= 0) {
      if (old != nullptr) takeOver(file, *old);
      *replacement = {file, staged, target, false, false};
      return Made::kYes;
    }
    if (errno == EEXIST) continue;
    return errno == EACCES || errno == EPERM || errno == EROFS ? Made::kRefused
                                                               : Made::kFailed;
  }
  return Made::kFailed;
}

bool openInPlace(const std::string& target, Replacement* replacement) {
  const int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY, 0666);
  if (file < 0) return false;
  *replacement = {file, "", target, true, false};
  return true;
}

// Devices and FIFOs (which may block here until a reader comes), and
// folders, which fail as ever.
bool openDirectly(const std::string& target, Replacement* replacement) {
  const int file = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY);
  if (file < 0) return false;
  *replacement = {file, "", target, false, false};
  return true;
}

// Makes the folder's new entry last through a power cut; a file system
// that cannot is left to do what it can.
void syncFolderOf(const std::string& path) {
  const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (folder < 0) return;
  if (::fsync(folder) != 0) {
    // Some file systems do not sync folders; the rename stands anyway.
  }
  ::close(folder);
}

// Claims room for `size` bytes from the start of `file`; true where the
// file system cannot claim ahead. Linux alone claims without changing the
// size (posix_fallocate would lengthen the old list with zeros).
bool claim(int file, off_t size) {
#ifdef __linux__
  if (size <= 0) return true;
  int done;
  do {
    done = ::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, size);
  } while (done != 0 && errno == EINTR);
  return done == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
#else
  (void)file;
  (void)size;
  return true;
#endif
}

// Copies all of `from` to `to` from their starts; false, with errno, on
// the first failure.
bool copyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer + done, got - done);
      if (put > 0) {
        done += put;
      } else if (put == 0 || errno != EINTR) {
        if (put == 0) errno = EIO;
        return false;
      }
    }
  }
}

enum class Copied { kYes, kUntouched, kSpoilt };

// Copies the new file's bytes over `target`, in place. Room is claimed
// first, so that a full disk is found while the list is still whole, and
// the ending signals are held while it is overwritten. kSpoilt: the copy
// failed after `target` was touched; the signals stay held, `held` their
// value, until the new file, the only whole list, is named.
Copied copyOver(const std::string& staged, const std::string& target,
                std::uint32_t* held) {
  const int from = ::open(staged.c_str(), O_RDONLY);
  if (from < 0) return Copied::kUntouched;
  const int to = ::open(target.c_str(), O_WRONLY | O_NOCTTY);
  struct stat st;
  Copied copied = Copied::kUntouched;
  if (to >= 0 && ::fstat(from, &st) == 0 && claim(to, st.st_size)) {
    *held = holdEndingSignals();
    copied = copyBytes(from, to) && ::ftruncate(to, st.st_size) == 0 &&
                     ::fsync(to) == 0
                 ? Copied::kYes
                 : Copied::kSpoilt;
  }
  const int reason = errno;
  if (copied == Copied::kYes) letEndingSignalsGo(*held);
  if (to >= 0) ::close(to);
  ::close(from);
  errno = reason;
  return copied;
}

}  // namespace

std::intptr_t openForReading(const std::string& name, bool create) {
  // With O_CREAT but without O_TRUNC a missing input is created and one
  // that appears in between is never emptied.
  return ::open(name.c_str(), create ? O_RDONLY | O_CREAT : O_RDONLY, 0666);
}

bool openReplacement(const std::string& name, Replacement* replacement) {
  ignoreSizeLimitSignal();
  if (isStandardOutput(name)) {
    replacement->standardOutput = true;
    return true;
  }
  std::string target;
  if (!finalName(name, &target)) return false;
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return openDirectly(target, replacement);
  if (exists && !mayWrite(target)) return false;
  if (exists && !mayRename(target, old)) {
    return openInPlace(target, replacement);
  }
  switch (makeStaged(target, exists ? &old : nullptr, replacement)) {
    case Made::kYes:
      return true;
    case Made::kRefused:
      return openInPlace(target, replacement);
    case Made::kFailed:
      break;
  }
  return false;
}

std::intptr_t standardFile(bool output) {
  if (output) ignoreSizeLimitSignal();
  return output ? STDOUT_FILENO : STDIN_FILENO;
}

std::int64_t cutPoint(std::intptr_t file) {
  const int fd = static_cast<int>(file);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1) return -1;
  if (flags & O_APPEND) return st.st_size;
  // Opened read-write or at a position inside the file, the bytes past this
  // run's last line are not its own to cut.
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at == st.st_size ? at : -1;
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

bool cutFile(std::intptr_t file, std::uint64_t size) {
  return ::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0;
}

bool syncFile(std::intptr_t file) {
  return ::fsync(static_cast<int>(file)) == 0;
}

bool closeFile(std::intptr_t file) {
  return ::close(static_cast<int>(file)) == 0;
}

bool isRegularFile(std::intptr_t file) {
  struct stat info;
  return ::fstat(static_cast<int>(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool claimSpace(std::intptr_t file, std::uint64_t size) {
  return claim(static_cast<int>(file), static_cast<off_t>(size));
}

std::uint32_t holdEndingSignals() {
  sigset_t ending;
  sigset_t before;
  sigemptyset(&ending);
  for (const int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &before);
  std::uint32_t held = 0;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (sigismember(&before, kEndingSignals[i]) == 1) held |= 1u << i;
  }
  return held;
}

void letEndingSignalsGo(std::uint32_t before) {
  sigset_t going;
  sigemptyset(&going);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (!(before & (1u << i))) sigaddset(&going, kEndingSignals[i]);
  }
  sigprocmask(SIG_UNBLOCK, &going, nullptr);
}

bool putInPlace(const std::string& staged, const std::string& target,
                bool* kept, std::uint32_t* held) {
  *kept = false;
  if (::rename(staged.c_str(), target.c_str()) == 0) {
    unguardStaged();
    syncFolderOf(target);
    return true;
  }
  // Refused where the list could still be written: a list mounted on its
  // own, a sticky folder.
  if (errno != EBUSY && errno != EPERM && errno != EXDEV) return false;
  const Copied copied = copyOver(staged, target, held);
  const int reason = errno;
  if (copied == Copied::kSpoilt) {
    // The old list is gone: the new one stays, whole, where it was made,
    // the signals held for the caller to name it (noteKeptStaged()).
    *kept = true;
    unguardStaged();
  } else {
    dropStaged(staged);
  }
  errno = reason;
  return copied == Copied::kYes;
}

void dropStaged(const std::string& staged) {
  ::unlink(staged.c_str());
  unguardStaged();
}

void noteKeptStaged(const std::string& note) {
  const EndingSignalsHeld held;
  gNoteSize = std::min(note.size(), sizeof gNote);
  std::memcpy(gNote, note.data(), gNoteSize);
  gNoted = 1;
  catchEndingSignals();
}

}  // namespace proxysort

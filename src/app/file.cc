#include "app/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace proxysort {

namespace {

// The system's calls, under the names and flags of each platform. Windows'
// C runtime keeps POSIX's meaning and reports through errno alike.
#ifdef _WIN32
constexpr int kReadFlags = _O_RDONLY | _O_CREAT | _O_BINARY;
constexpr int kReplaceFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;
int openFile(const char* name, int flags) {
  return _open(name, flags, kNewFileMode);
}
long long readFile(int file, char* buffer, std::size_t size) {
  return _read(file, buffer, static_cast<unsigned>(size));
}
long long writeFile(int file, const char* bytes, std::size_t size) {
  return _write(file, bytes, static_cast<unsigned>(size));
}
bool cutFile(int file, std::uint64_t size) {
  return _chsize_s(file, static_cast<long long>(size)) == 0;
}
int closeFile(int file) { return _close(file); }
#else
constexpr int kReadFlags = O_RDONLY | O_CREAT;
constexpr int kReplaceFlags = O_WRONLY | O_CREAT | O_TRUNC;
constexpr mode_t kNewFileMode = 0666;
int openFile(const char* name, int flags) {
  return ::open(name, flags, kNewFileMode);
}
long long readFile(int file, char* buffer, std::size_t size) {
  return ::read(file, buffer, size);
}
long long writeFile(int file, const char* bytes, std::size_t size) {
  return ::write(file, bytes, size);
}
bool cutFile(int file, std::uint64_t size) {
  return ::ftruncate(file, static_cast<off_t>(size)) == 0;
}
int closeFile(int file) { return ::close(file); }
#endif

// Windows' _read and _write take an unsigned count; requests stay far below.
constexpr std::size_t kMaxRequest = std::size_t{1} << 30;

std::size_t requestSize(std::size_t size) {
  return size < kMaxRequest ? size : kMaxRequest;
}

}  // namespace

File::~File() {
  if (file_ >= 0) closeFile(file_);
}

bool File::open(const char* name, Mode mode) {
  name_ = name;
  // Opening with O_CREAT but without O_TRUNC creates a missing input and
  // never empties one that appears in between.
  file_ = openFile(name, mode == Mode::kRead ? kReadFlags : kReplaceFlags);
  if (file_ < 0) fail();
  return file_ >= 0;
}

bool File::close() {
  if (file_ < 0) return status_.ok();
  const int file = file_;
  file_ = -1;
  if (closeFile(file) != 0 && status_.ok()) fail();
  return status_.ok();
}

void File::fail() {
  if (status_.ok()) status_ = Status::systemFailure(name_, errno);
}

std::size_t File::read(char* buffer, std::size_t size) {
  if (!status_.ok() || file_ < 0) return 0;
  for (;;) {
    const long long got = readFile(file_, buffer, requestSize(size));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) break;
  }
  fail();
  return 0;
}

bool File::write(std::string_view bytes) {
  if (!status_.ok() || file_ < 0) return false;
  // The system may take part of a request (a full disk, a size limit) and
  // refuse the rest on the next call, which says why.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long long put =
        writeFile(file_, bytes.data() + done, requestSize(bytes.size() - done));
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      if (put == 0) errno = EIO;
      fail();
      // A cut line could read as another, valid address. Cut even when the
      // call took nothing: a failed call may still have written part (as
      // Wine's does). A file that cannot be cut (a device) keeps nothing.
      cutFile(file_, size_);
      return false;
    }
  }
  size_ += bytes.size();
  return true;
}

}  // namespace proxysort

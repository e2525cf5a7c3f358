#include "platform/file.h"

#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace proxysort {

namespace {

// The system's calls under each platform's names. Each returns what its
// POSIX namesake returns; a failure leaves its reason for lastSystemError.
constexpr std::intptr_t kNoFile = -1;

// Requests stay far below what Windows' 32-bit counts can take.
constexpr std::size_t kMaxRequest = std::size_t{1} << 30;

std::size_t requestSize(std::size_t size) {
  return size < kMaxRequest ? size : kMaxRequest;
}

#ifdef _WIN32

HANDLE handleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

std::intptr_t openFile(const std::string& name, File::Mode mode) {
  // Others may go on reading and writing the file meanwhile, as on POSIX.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const DWORD access =
      mode == File::Mode::kReplace ? GENERIC_WRITE : GENERIC_READ;
  const DWORD disposition = mode == File::Mode::kRead           ? OPEN_EXISTING
                            : mode == File::Mode::kReadOrCreate ? OPEN_ALWAYS
                                                                : CREATE_ALWAYS;
  const HANDLE file = CreateFileW(widened(name).c_str(), access, share, nullptr,
                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kNoFile
                                      : reinterpret_cast<std::intptr_t>(file);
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

std::intptr_t standardFile(File::Mode mode) {
  return mode == File::Mode::kReplace ? STDOUT_FILENO : STDIN_FILENO;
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

// A pipe or a device cannot be cut; it then keeps what it took.
void cutFile(std::intptr_t file, std::uint64_t size) {
  if (::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) != 0) {
    return;
  }
}

bool closeFile(std::intptr_t file) {
  return ::close(static_cast<int>(file)) == 0;
}

#endif

}  // namespace

File::~File() {
  if (file_ != kNoFile && !standard_) closeFile(file_);
}

bool File::open(const std::string& name, Mode mode) {
  label_ = name;
  file_ = openFile(name, mode);
  if (file_ == kNoFile) fail();
  return file_ != kNoFile;
}

bool File::openStandard(Mode mode, const std::string& label) {
  label_ = label;
  standard_ = true;
  file_ = standardFile(mode);
  if (file_ == kNoFile) fail();
  return file_ != kNoFile;
}

bool File::close() {
  if (file_ == kNoFile) return status_.ok();
  const std::intptr_t file = file_;
  file_ = kNoFile;
  if (!standard_ && !closeFile(file) && status_.ok()) fail();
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
      cutFile(file_, size_);
      return false;
    }
  }
  size_ += bytes.size();
  return true;
}

}  // namespace proxysort

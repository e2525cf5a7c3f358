#include "platform/file.h"

#include "platform/file_system.h"
#include "platform/system_error.h"

namespace proxysort {

namespace {

// Requests stay far below what Windows' 32-bit counts can take.
constexpr std::size_t kMaxRequest = std::size_t{1} << 30;

std::size_t requestSize(std::size_t size) {
  return size < kMaxRequest ? size : kMaxRequest;
}

}  // namespace

File::~File() {
  if (file_ != kNoFile && !standard_) closeFile(file_);
  if (!staged_.empty()) dropStaged(staged_);
  if (holding_) letEndingSignalsGo(heldBefore_);
}

bool File::open(const std::string& name, Mode mode) {
  label_ = name;
  if (mode != Mode::kReplace) {
    file_ = openForReading(name, mode == Mode::kReadOrCreate);
    if (file_ == kNoFile) fail();
    return file_ != kNoFile;
  }
  Replacement replacement;
  if (!openReplacement(name, &replacement)) {
    fail();
    return false;
  }
  if (replacement.standardOutput) return openStandard(mode, name);
  file_ = replacement.file;
  staged_ = std::move(replacement.staged);
  target_ = std::move(replacement.target);
  inPlace_ = replacement.inPlace;
  start_ = 0;
  return true;
}

bool File::openStandard(Mode mode, const std::string& label) {
  label_ = label;
  standard_ = true;
  file_ = standardFile(mode == Mode::kReplace);
  if (file_ == kNoFile) {
    fail();
    return false;
  }
  if (mode == Mode::kReplace) start_ = cutPoint(file_);
  return true;
}

bool File::close() {
  if (file_ == kNoFile) return status_.ok();
  const std::intptr_t file = file_;
  file_ = kNoFile;
  // Written in place: whatever of the old list lies past the new one goes
  // (all of it for an empty list).
  if (inPlace_ && status_.ok() && !cutFile(file, size_)) fail();
  if (!staged_.empty() && status_.ok() && !syncFile(file)) fail();
  if (!standard_ && !closeFile(file) && status_.ok()) fail();
  if (holding_) {
    holding_ = false;
    letEndingSignalsGo(heldBefore_);
  }
  if (!staged_.empty()) putStaged();
  return status_.ok();
}

void File::putStaged() {
  bool kept = false;
  std::uint32_t held = 0;
  if (status_.ok() && !putInPlace(staged_, target_, &kept, &held)) {
    fail();
    // The new file is the only whole list: the signals held since the copy
    // began wait until it is named, for a signal's end too.
    if (kept) {
      keepStaged();
      letEndingSignalsGo(held);
    }
  }
  if (!status_.ok() && !kept) dropStaged(staged_);
  staged_.clear();
}

bool File::reserve(std::uint64_t bytes) {
  if (!status_.ok() || file_ == kNoFile) return false;
  if (inPlace_ && !claimSpace(file_, bytes)) fail();
  return status_.ok();
}

void File::keepStaged() {
  status_ =
      Status::failure(status_.message() + "; the new list is in " + staged_);
  noteKeptStaged("proxysort: " + status_.message() + "\n");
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
  // Written in place, the old list stays untouched until there is a line
  // to replace it, and from then on no ending signal may leave it half old,
  // half new. It is written over, not emptied first, so that the room
  // reserve() claimed stays claimed.
  if (inPlace_ && !holding_) {
    holding_ = true;
    heldBefore_ = holdEndingSignals();
  }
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
      if (start_ >= 0) {
        cutFile(file_, static_cast<std::uint64_t>(start_) + size_);
      }
      return false;
    }
  }
  size_ += bytes.size();
  return true;
}

}  // namespace proxysort

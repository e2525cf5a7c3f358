#ifndef PROXYSORT_PLATFORM_FILE_H_
#define PROXYSORT_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "intake/byte_source.h"
#include "output/byte_sink.h"
#include "platform/status.h"

namespace proxysort {

// A file, or a standard stream, of the system's, in binary: each read is
// one system call into the caller's buffer, each write reaches the file at
// once, whole, from the caller's bytes. The first failure is kept in
// status(), under the file's label; after it, every read and write fails.
class File : public ByteSource, public ByteSink {
 public:
  enum class Mode {
    kRead,          // for reading; a missing file is a failure
    kReadOrCreate,  // for reading; a missing file is created empty first
    kReplace,       // for writing; an existing file is emptied first
  };

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() override;

  // Opens the file `name` (UTF-8), labelled by that name; false, with
  // status() saying why, when it cannot.
  bool open(const std::string& name, Mode mode);
  // Takes standard input (kRead) or standard output (kReplace), labelled
  // `label`; false, with status() saying why, when there is none.
  bool openStandard(Mode mode, const std::string& label);
  // Closes the file (a standard stream stays open: it may be named again);
  // false when that fails or an earlier call did.
  bool close();
  const Status& status() const { return status_; }

  // Up to `size` bytes; 0 at the end of the file or on a failure.
  std::size_t read(char* buffer, std::size_t size) override;
  // Writes all of `bytes` or, failing, cuts the file back to where this
  // write began, so that it holds only whole writes (a pipe cannot be cut).
  bool write(std::string_view bytes) override;

 private:
  void fail();

  std::intptr_t file_ = -1;  // a descriptor, or a Windows handle
  bool standard_ = false;
  std::string label_;
  std::uint64_t size_ = 0;  // bytes written whole so far
  Status status_;
};

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_FILE_H_

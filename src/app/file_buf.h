#ifndef PROXYSORT_APP_FILE_BUF_H_
#define PROXYSORT_APP_FILE_BUF_H_

#include <cstdint>
#include <streambuf>

#include "app/status.h"

namespace proxysort {

// A stream buffer straight over a system file, in binary: each read request
// is one read call into the caller's buffer, each write request reaches the
// file at once, whole, from the caller's bytes. The first failure is kept in
// status(); after it, every request fails.
class FileBuf : public std::streambuf {
 public:
  enum class Mode {
    kRead,     // for reading; a missing file is created empty first
    kReplace,  // for writing; an existing file is emptied first
  };

  FileBuf() = default;
  FileBuf(const FileBuf&) = delete;
  FileBuf& operator=(const FileBuf&) = delete;
  ~FileBuf() override;

  // Opens `name`; false, with status() saying why, when it cannot.
  bool open(const char* name, Mode mode);
  // Closes the file; false when that fails or an earlier request did.
  bool close();
  const Status& status() const { return status_; }

 protected:
  // Reads up to `size` bytes; 0 at the end of the file or on a failure.
  std::streamsize xsgetn(char* buffer, std::streamsize size) override;
  // Writes all `size` bytes or, failing partway, cuts the file back to where
  // this request began, so the file holds only whole requests. Returns
  // `size`, or 0 on a failure.
  std::streamsize xsputn(const char* bytes, std::streamsize size) override;
  int_type overflow(int_type byte) override;
  // Nothing is ever held back; fails once a request has failed.
  int sync() override;

 private:
  void fail();

  int file_ = -1;
  const char* name_ = "";
  std::uint64_t size_ = 0;  // bytes written whole so far
  Status status_;
};

}  // namespace proxysort

#endif  // PROXYSORT_APP_FILE_BUF_H_

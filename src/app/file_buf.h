#ifndef PROXYSORT_APP_FILE_BUF_H_
#define PROXYSORT_APP_FILE_BUF_H_

#include <cstdio>
#include <streambuf>

namespace proxysort {

// A stream buffer over an unbuffered C file: each read goes straight into
// the caller's buffer and each write straight from it, one system call per
// request. A failed call leaves the system's reason in errno.
class FileBuf : public std::streambuf {
 public:
  FileBuf() = default;
  FileBuf(const FileBuf&) = delete;
  FileBuf& operator=(const FileBuf&) = delete;
  ~FileBuf() override;

  // Opens `name` in binary with fopen's `mode` ("r", "w", "a"); false when
  // it cannot be opened.
  bool open(const char* name, const char* mode);
  // Closes the file; false when that fails or an earlier read or write did.
  bool close();
  // True once a read or write has failed.
  bool failed() const;

 protected:
  std::streamsize xsgetn(char* buffer, std::streamsize size) override;
  std::streamsize xsputn(const char* bytes, std::streamsize size) override;
  int_type overflow(int_type byte) override;
  int sync() override;

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace proxysort

#endif  // PROXYSORT_APP_FILE_BUF_H_

#include "app/file_buf.h"

#include <string>

namespace proxysort {

FileBuf::~FileBuf() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileBuf::open(const char* name, const char* mode) {
  file_ = std::fopen(name, (std::string(mode) + "b").c_str());
  if (file_ == nullptr) return false;
  // No buffer of its own, so nothing is copied and a write is never held back.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool FileBuf::close() {
  if (file_ == nullptr) return !failed_;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed && !failed_;
}

bool FileBuf::failed() const { return failed_; }

std::streamsize FileBuf::xsgetn(char* buffer, std::streamsize size) {
  const std::size_t got =
      std::fread(buffer, 1, static_cast<std::size_t>(size), file_);
  if (std::ferror(file_)) failed_ = true;
  return static_cast<std::streamsize>(got);
}

std::streamsize FileBuf::xsputn(const char* bytes, std::streamsize size) {
  const std::size_t put =
      std::fwrite(bytes, 1, static_cast<std::size_t>(size), file_);
  if (put != static_cast<std::size_t>(size)) failed_ = true;
  return static_cast<std::streamsize>(put);
}

FileBuf::int_type FileBuf::overflow(int_type byte) {
  if (traits_type::eq_int_type(byte, traits_type::eof())) return 0;
  const char c = traits_type::to_char_type(byte);
  return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
}

// The file holds no buffer, so every write has already reached the system.
int FileBuf::sync() { return failed_ ? -1 : 0; }

}  // namespace proxysort

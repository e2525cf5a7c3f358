#ifndef PROXYSORT_TESTING_MEMORY_STREAM_H_
#define PROXYSORT_TESTING_MEMORY_STREAM_H_

// In-memory input and output for driving the stages in tests and the fuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_sink.h"
#include "base/byte_source.h"

namespace proxysort {

// Hands out `bytes`, at most `chunk` of them a read (a pipe or a slow disk
// hands out little at a time).
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t chunk = SIZE_MAX)
      : bytes_(std::move(bytes)), chunk_(chunk) {}

  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, bytes_.size() - next_});
    std::memcpy(buffer, bytes_.data() + next_, n);
    next_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t next_ = 0;
};

// Keeps every piece it is handed, and refuses all after `limit` of them.
class StringSink : public ByteSink {
 public:
  explicit StringSink(std::size_t limit = SIZE_MAX) : limit_(limit) {}

  bool write(std::string_view bytes) override {
    if (pieces_.size() == limit_) return false;
    pieces_.emplace_back(bytes);
    return true;
  }

  std::string str() const {
    std::string all;
    for (const std::string& piece : pieces_) all += piece;
    return all;
  }
  const std::vector<std::string>& pieces() const { return pieces_; }

 private:
  std::size_t limit_;
  std::vector<std::string> pieces_;
};

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_MEMORY_STREAM_H_

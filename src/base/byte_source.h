#ifndef PROXYSORT_BASE_BYTE_SOURCE_H_
#define PROXYSORT_BASE_BYTE_SOURCE_H_

#include <cstddef>

namespace proxysort {

// Where the loader reads its input from: a file, or memory in tests. A
// small interface of its own rather than std::streambuf, whose locale
// support costs every run a third of a millisecond to start.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `size` bytes into `buffer` and returns how many; 0 at the
  // end of the input, and on a failure, which the source keeps for its
  // owner to ask about. Fewer than `size` bytes do not mean the end.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_BASE_BYTE_SOURCE_H_

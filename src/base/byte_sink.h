#ifndef PROXYSORT_BASE_BYTE_SINK_H_
#define PROXYSORT_BASE_BYTE_SINK_H_

#include <cstdint>
#include <string_view>

namespace proxysort {

// Where the writer puts the list: a file, or memory in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Hands `bytes` on whole and at once, nothing held back; false when they
  // were refused, after which the sink refuses everything.
  virtual bool write(std::string_view bytes) = 0;

  // Whether the sink would be told the whole list's size before its first
  // byte (reserve), which then costs making the list whole before writing.
  virtual bool wantsSize() const { return false; }
  // Claims room for a list of `bytes`, before the first write; false, after
  // which the sink refuses everything, when there is none.
  virtual bool reserve(std::uint64_t /*bytes*/) { return true; }
};

}  // namespace proxysort

#endif  // PROXYSORT_BASE_BYTE_SINK_H_

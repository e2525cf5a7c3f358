#ifndef PROXYSORT_BASE_BYTE_SINK_H_
#define PROXYSORT_BASE_BYTE_SINK_H_

#include <string_view>

namespace proxysort {

// Where the writer puts the list: a file, or memory in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Hands `bytes` on whole and at once, nothing held back; false when they
  // were refused, after which the sink refuses everything.
  virtual bool write(std::string_view bytes) = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_BASE_BYTE_SINK_H_

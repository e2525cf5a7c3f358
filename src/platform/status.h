#ifndef PROXYSORT_PLATFORM_STATUS_H_
#define PROXYSORT_PLATFORM_STATUS_H_

#include <string>
#include <string_view>
#include <utility>

namespace proxysort {

// What became of one step of the run: success, or what it failed on and why,
// held from the moment of the failure until the driver reports it.
class Status {
 public:
  // Success.
  Status() = default;

  // `subject` (a file, or what else failed) failed for a reason of the
  // tool's own.
  static Status failure(std::string_view subject, std::string_view reason) {
    return Status(std::string(subject) + ": " + std::string(reason));
  }

  // A failure of the run as a whole, told in `what` alone.
  static Status failure(std::string_view what) {
    return Status(std::string(what));
  }

  bool ok() const { return message_.empty(); }
  // "subject: reason"; empty for success.
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : message_(std::move(message)) {}

  std::string message_;
};

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_STATUS_H_

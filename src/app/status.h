#ifndef PROXYSORT_APP_STATUS_H_
#define PROXYSORT_APP_STATUS_H_

#include <string>
#include <string_view>
#include <system_error>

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
    return Status(0, std::string(subject) + ": " + std::string(reason));
  }
  // `subject` failed with the system's error `code` (an errno value).
  static Status systemFailure(std::string_view subject, int code) {
    return Status(code, std::string(subject) + ": " +
                            std::generic_category().message(code));
  }

  bool ok() const { return message_.empty(); }
  // The system's error code, 0 for success or a failure of the tool's own.
  int code() const { return code_; }
  // "subject: reason"; empty for success.
  const std::string& message() const { return message_; }

 private:
  Status(int code, std::string message)
      : code_(code), message_(std::move(message)) {}

  int code_ = 0;
  std::string message_;
};

}  // namespace proxysort

#endif  // PROXYSORT_APP_STATUS_H_

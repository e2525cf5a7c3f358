#ifndef PROXYSORT_CHECK_HTTP_REPLY_H_
#define PROXYSORT_CHECK_HTTP_REPLY_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace proxysort {

// One HTTP/1.0 or 1.1 reply to a GET, read from the bytes a peer sends, in
// pieces of any size: its status, header fields and body. Interim (1xx)
// replies before it are passed over; a 204 or 304 has no body. The body is
// framed by chunked transfer coding, else by Content-Length, else by the
// peer's close; it is kept as it came (a gzip coding stays gzip).
// A header field folded onto the next line (obs-fold) is joined to it with
// one space.
class HttpReply {
 public:
  // kMore: more bytes are needed. kDone: the reply is whole. kBad: it is
  // not one. kTooLong: its body runs past maxBody bytes (status and
  // fields are whole; the body holds its first maxBody bytes, so that two
  // long pages can be compared by their starts). Each but kMore is final.
  enum class State { kMore, kDone, kBad, kTooLong };

  // Reads a reply whose body may hold up to `maxBody` bytes.
  explicit HttpReply(std::size_t maxBody);

  // Takes the peer's next bytes. kBad at the first line (or byte of the
  // status line) that cannot be the reply's: a status line other than
  // "HTTP/1.x" and a code from 100 to 599, a 101 (never asked for), a
  // malformed field or chunk size, Content-Lengths that are not one number,
  // or a head (status line and fields, interim replies included) or a
  // chunk or trailer line over 64 KiB. Bytes after the end of the reply,
  // or after a final state, are not looked at.
  State feed(std::string_view bytes);

  // Says the peer closed: kDone for a body that runs until then, kBad for
  // a reply cut short; a final state stays.
  State finish();

  // The final reply's status code, once its status line is in; else 0.
  int status() const { return status_; }

  // The value of the first field called `name`, in any case, without the
  // white space around it; "" when there is none.
  std::string_view header(std::string_view name) const;

  // The final reply's fields in order, names as sent; trailers are dropped.
  const std::vector<std::pair<std::string, std::string>>& headers() const {
    return headers_;
  }

  // The body read so far; at kTooLong, at most maxBody bytes of it.
  const std::string& body() const { return body_; }

 private:
  enum class Phase {
    kStatus,
    kFields,
    kChunkSize,
    kChunk,
    kChunkEnd,
    kTrailers,
    kLength,
    kUntilClose
  };

  std::size_t step(std::string_view bytes);
  std::size_t takeLine(std::string_view bytes, bool* whole);
  void endStatusLine();
  void endFieldLine();
  void startBody();
  void startLengthBody();
  void endChunkSize();
  std::size_t takeBody(std::string_view bytes);
  void stop(State state);

  std::size_t maxBody_;
  State state_ = State::kMore;
  Phase phase_ = Phase::kStatus;
  int status_ = 0;
  int code_ = 0;               // the status of the reply being read
  std::string line_;           // the line being read, its end included
  std::size_t lineBytes_ = 0;  // of the head, or the chunk or trailer line
  std::size_t left_ = 0;       // bytes left of the chunk or the body
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string body_;
};

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_HTTP_REPLY_H_

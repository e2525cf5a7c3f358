#include "check/http_reply.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace proxysort {

namespace {

// The most a head, a chunk size line or a trailer section may take: far
// more than any server sends, and a bound on what a hostile one makes us
// hold.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

// Longest status line start judged: "HTTP/1.1 200 ".
constexpr std::size_t kStatusBytes = 13;

// Digits in a length or chunk size beyond which it cannot be held.
constexpr std::size_t kMaxDecimalDigits = 18;
constexpr std::size_t kMaxHexDigits = 15;

using State = HttpReply::State;

// Whether the first bytes of a status line can still start one: a version,
// a code from 100 to 599, then a space or the line's end.
bool statusFits(std::string_view held) {
  static constexpr std::string_view kShape = "HTTP/1.? cdd ";
  for (std::size_t i = 0; i < held.size() && i < kStatusBytes; ++i) {
    const char c = held[i];
    const char want = kShape[i];
    const bool fits = want == '?'   ? c == '0' || c == '1'
                      : want == 'c' ? c >= '1' && c <= '5'
                      : want == 'd' ? c >= '0' && c <= '9'
                      : i == kStatusBytes - 1
                          ? c == ' ' || c == '\r' || c == '\n'
                          : c == want;
    if (!fits) return false;
  }
  return true;
}

// A whole line without its end: LF, or CR LF.
std::string_view withoutEnd(std::string_view line) {
  line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool isWhite(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhite(text.back())) text.remove_suffix(1);
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return lower(x) == lower(y); });
}

// A field name's bytes (RFC 9110 tchar).
bool isTokenChar(char c) {
  return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// The value of a hex digit, or -1.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (lower(c) >= 'a' && lower(c) <= 'f') return lower(c) - 'a' + 10;
  return -1;
}

// A chunk size line's size, its extensions passed over; false when it
// starts with no hex digit or holds too many.
bool readChunkSize(std::string_view line, std::uint64_t* size) {
  std::size_t n = 0;
  *size = 0;
  for (; n < line.size() && hexValue(line[n]) >= 0; ++n) {
    if (n == kMaxHexDigits) return false;
    *size = *size * 16 + static_cast<std::uint64_t>(hexValue(line[n]));
  }
  if (n == 0) return false;
  const std::string_view rest = trimmed(line.substr(n));
  return rest.empty() || rest.front() == ';';
}

// A decimal number with nothing else; false for one too long to hold.
bool readNumber(std::string_view text, std::uint64_t* value) {
  if (text.empty() || text.size() > kMaxDecimalDigits) return false;
  *value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return false;
    *value = *value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Calls `each` with every member of a comma-separated list, trimmed;
// stops at its first false and returns it.
template <typename Each>
bool forMembers(std::string_view list, Each each) {
  while (true) {
    const std::size_t comma = std::min(list.find(','), list.size());
    if (!each(trimmed(list.substr(0, comma)))) return false;
    if (comma == list.size()) return true;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

HttpReply::HttpReply(std::size_t maxBody) : maxBody_(maxBody) {}

HttpReply::State HttpReply::feed(std::string_view bytes) {
  while (!bytes.empty() && state_ == State::kMore) {
    bytes.remove_prefix(step(bytes));
  }
  return state_;
}

HttpReply::State HttpReply::finish() {
  if (state_ == State::kMore) {
    stop(phase_ == Phase::kUntilClose ? State::kDone : State::kBad);
  }
  return state_;
}

std::string_view HttpReply::header(std::string_view name) const {
  for (const auto& [field, value] : headers_) {
    if (sameName(field, name)) return value;
  }
  return {};
}

void HttpReply::stop(State state) { state_ = state; }

// Takes what the current phase can of `bytes`; returns how many.
std::size_t HttpReply::step(std::string_view bytes) {
  bool whole = false;
  std::size_t taken = 0;
  switch (phase_) {
    case Phase::kStatus:
      taken = takeLine(bytes, &whole);
      if (state_ != State::kMore) break;
      if (!statusFits(line_)) {
        stop(State::kBad);
      } else if (whole) {
        endStatusLine();
      }
      break;
    case Phase::kFields:
      taken = takeLine(bytes, &whole);
      if (whole) endFieldLine();
      break;
    case Phase::kChunkSize:
      taken = takeLine(bytes, &whole);
      if (whole) endChunkSize();
      break;
    case Phase::kChunk:
    case Phase::kLength:
    case Phase::kUntilClose:
      taken = takeBody(bytes);
      break;
    case Phase::kChunkEnd:
      // Only a line end may follow a chunk's data.
      taken = takeLine(bytes, &whole);
      if (state_ != State::kMore) break;
      if (!std::string_view("\r\n").starts_with(line_) && line_ != "\n") {
        stop(State::kBad);
      } else if (whole) {
        line_.clear();
        lineBytes_ = 0;
        phase_ = Phase::kChunkSize;
      }
      break;
    case Phase::kTrailers:
      taken = takeLine(bytes, &whole);
      if (!whole) break;
      // Trailers are dropped: the checker has no use for them.
      if (withoutEnd(line_).empty()) stop(State::kDone);
      line_.clear();
      break;
  }
  return taken;
}

// Adds to line_ the bytes of `bytes` up to its end; `*whole` says whether
// it ended, with no CR or NUL inside. Returns how many were taken.
std::size_t HttpReply::takeLine(std::string_view bytes, bool* whole) {
  const std::size_t end = bytes.find('\n');
  const std::size_t taken =
      end == std::string_view::npos ? bytes.size() : end + 1;
  if (taken > kMaxLineBytes - lineBytes_) {
    stop(State::kBad);
    return taken;
  }
  lineBytes_ += taken;
  line_.append(bytes.substr(0, taken));
  if (end == std::string_view::npos) return taken;
  const std::string_view text = withoutEnd(line_);
  if (text.find('\r') != std::string_view::npos ||
      text.find('\0') != std::string_view::npos) {
    stop(State::kBad);
    return taken;
  }
  *whole = true;
  return taken;
}

void HttpReply::endStatusLine() {
  code_ = (line_[9] - '0') * 100 + (line_[10] - '0') * 10 + (line_[11] - '0');
  line_.clear();
  // A switch of protocols that was never asked for.
  if (code_ == 101) return stop(State::kBad);
  status_ = code_ >= 200 ? code_ : 0;
  headers_.clear();
  phase_ = Phase::kFields;
}

void HttpReply::endFieldLine() {
  const std::string_view text = withoutEnd(line_);
  if (text.empty()) {
    line_.clear();
    // An interim reply: the real one follows, in the same head.
    if (code_ < 200) {
      phase_ = Phase::kStatus;
      return;
    }
    return startBody();
  }
  if (isWhite(text.front())) {
    // Folded onto a line of its own: one space joins it to the last field.
    if (headers_.empty()) return stop(State::kBad);
    const std::string_view more = trimmed(text);
    std::string& value = headers_.back().second;
    if (!more.empty() && !value.empty()) value.push_back(' ');
    value.append(more);
  } else {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !isToken(text.substr(0, colon))) {
      return stop(State::kBad);
    }
    headers_.emplace_back(text.substr(0, colon),
                          trimmed(text.substr(colon + 1)));
  }
  line_.clear();
}

void HttpReply::startBody() {
  if (code_ == 204 || code_ == 304) return stop(State::kDone);
  // Transfer-Encoding overrides Content-Length; a coding other than
  // chunked last leaves the body to run until the peer closes.
  bool coded = false;
  std::string_view last;
  for (const auto& [name, value] : headers_) {
    if (!sameName(name, "Transfer-Encoding")) continue;
    coded = true;
    forMembers(value, [&](std::string_view coding) {
      if (!coding.empty()) last = coding;
      return true;
    });
  }
  if (coded) {
    lineBytes_ = 0;
    phase_ = sameName(last, "chunked") ? Phase::kChunkSize : Phase::kUntilClose;
    return;
  }
  startLengthBody();
}

// Every Content-Length must say the same number; without one the body
// runs until the peer closes.
void HttpReply::startLengthBody() {
  bool known = false;
  std::uint64_t length = 0;
  for (const auto& [name, value] : headers_) {
    if (!sameName(name, "Content-Length")) continue;
    const bool one = forMembers(value, [&](std::string_view member) {
      std::uint64_t number = 0;
      if (!readNumber(member, &number) || (known && number != length)) {
        return false;
      }
      known = true;
      length = number;
      return true;
    });
    if (!one) return stop(State::kBad);
  }
  if (!known) {
    phase_ = Phase::kUntilClose;
  } else if (length == 0) {
    stop(State::kDone);
  } else {
    left_ = static_cast<std::size_t>(std::min<std::uint64_t>(
        length, std::numeric_limits<std::size_t>::max()));
    phase_ = Phase::kLength;
  }
}

void HttpReply::endChunkSize() {
  std::uint64_t size = 0;
  const bool read = readChunkSize(withoutEnd(line_), &size);
  line_.clear();
  lineBytes_ = 0;
  if (!read) return stop(State::kBad);
  if (size == 0) {
    phase_ = Phase::kTrailers;
  } else {
    left_ = static_cast<std::size_t>(size);
    phase_ = Phase::kChunk;
  }
}

// The body's bytes, up to maxBody_: one more ends the reading, kTooLong,
// with the first maxBody_ kept for comparing.
std::size_t HttpReply::takeBody(std::string_view bytes) {
  const bool untilClose = phase_ == Phase::kUntilClose;
  const std::size_t taken =
      untilClose ? bytes.size() : std::min(left_, bytes.size());
  const std::size_t room = maxBody_ - body_.size();
  if (taken > room) {
    body_.append(bytes.substr(0, room));
    stop(State::kTooLong);
    return taken;
  }
  body_.append(bytes.substr(0, taken));
  if (untilClose) return taken;
  left_ -= taken;
  if (left_ == 0) {
    if (phase_ == Phase::kLength) {
      stop(State::kDone);
    } else {
      phase_ = Phase::kChunkEnd;
    }
  }
  return taken;
}

}  // namespace proxysort

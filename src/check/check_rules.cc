#include "check/check_rules.h"

#include <cstdint>

namespace proxysort {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHostByte(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '.' || c == '-';
}

// Visible ASCII: what a request line may carry unescaped.
bool isPathByte(char c) { return c > ' ' && c <= '~'; }

// `text` without `prefix`, compared without case; false when it lacks it.
bool takePrefix(std::string_view* text, std::string_view prefix) {
  if (text->size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = (*text)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  text->remove_prefix(prefix.size());
  return true;
}

// Digits only, 1 to `most`.
bool readNumber(std::string_view text, std::uint64_t most,
                std::uint64_t* value) {
  if (text.empty() || text.size() > 7) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (!isDigit(c)) return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n == 0 || n > most) return false;
  *value = n;
  return true;
}

// Four fields of 0 to 255, in decimal without leading zeros, joined by dots.
bool readDottedAddress(std::string_view text,
                       std::array<std::uint8_t, 4>* bytes) {
  std::array<std::uint8_t, 4> read{};
  for (std::size_t i = 0; i < read.size(); ++i) {
    const std::size_t dot = text.find('.');
    if ((dot == std::string_view::npos) != (i == read.size() - 1)) return false;
    const std::string_view field = text.substr(0, dot);
    std::uint64_t value = 0;
    if (field.size() > 1 && field[0] == '0') return false;
    if (field != "0" && !readNumber(field, 255, &value)) return false;
    read[i] = static_cast<std::uint8_t>(value);
    text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
  }
  *bytes = read;
  return true;
}

}  // namespace

bool readCheckKind(std::string_view name, CheckRules* rules) {
  if (name == "any") {
    rules->kinds = {CheckKind::kHttp, CheckKind::kSocks5, CheckKind::kSocks4};
    return true;
  }
  for (const CheckKind k :
       {CheckKind::kHttp, CheckKind::kSocks4, CheckKind::kSocks5}) {
    if (name == checkKindName(k)) {
      rules->kinds = {k};
      return true;
    }
  }
  return false;
}

std::string_view checkKindName(CheckKind kind) {
  switch (kind) {
    case CheckKind::kSocks4:
      return "socks4";
    case CheckKind::kSocks5:
      return "socks5";
    case CheckKind::kHttp:
      break;
  }
  return "http";
}

bool readCheckUrl(std::string_view text, CheckUrl* url) {
  CheckUrl read;
  if (takePrefix(&text, "https://")) {
    read.secure = true;
    read.port = 443;
  } else if (!takePrefix(&text, "http://")) {
    return false;
  }
  text = text.substr(0, text.find('#'));
  const std::size_t pathAt = text.find_first_of("/?");
  std::string_view authority = text.substr(0, pathAt);
  if (pathAt != std::string_view::npos) {
    const std::string_view path = text.substr(pathAt);
    for (const char c : path) {
      if (!isPathByte(c)) return false;
    }
    read.path = path[0] == '/' ? "" : "/";
    read.path.append(path);
  }
  if (const std::size_t colon = authority.find(':');
      colon != std::string_view::npos) {
    std::uint64_t port = 0;
    if (!readNumber(authority.substr(colon + 1), 65535, &port)) return false;
    read.port = static_cast<std::uint16_t>(port);
    authority = authority.substr(0, colon);
  }
  // A name of up to 255 bytes, as SOCKS carries it in one length byte.
  if (authority.empty() || authority.size() > 255) return false;
  for (const char c : authority) {
    if (!isHostByte(c)) return false;
  }
  if (authority.find_first_not_of("0123456789.") == std::string_view::npos) {
    if (!readDottedAddress(authority, &read.address)) return false;
    read.isAddress = true;
  }
  read.host = authority;
  *url = std::move(read);
  return true;
}

bool readTimeout(std::string_view text, std::chrono::milliseconds* timeout) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view part =
      dot == std::string_view::npos ? "" : text.substr(dot + 1);
  if ((whole.empty() && part.empty()) || whole.size() > 5 || part.size() > 9) {
    return false;
  }
  std::uint64_t nanos = 0;
  for (const char c : whole) {
    if (!isDigit(c)) return false;
    nanos = nanos * 10 + static_cast<std::uint64_t>(c - '0');
  }
  nanos *= 1'000'000'000;
  std::uint64_t scale = 100'000'000;
  for (const char c : part) {
    if (!isDigit(c)) return false;
    nanos += static_cast<std::uint64_t>(c - '0') * scale;
    scale /= 10;
  }
  if (nanos == 0 || nanos > std::uint64_t{kMaxTimeoutSeconds} * 1'000'000'000) {
    return false;
  }
  *timeout = std::chrono::milliseconds((nanos + 999'999) / 1'000'000);
  return true;
}

bool readJobs(std::string_view text, int* jobs) {
  std::uint64_t n = 0;
  if (!readNumber(text, kMaxJobs, &n)) return false;
  *jobs = static_cast<int>(n);
  return true;
}

}  // namespace proxysort

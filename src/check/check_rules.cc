#include "check/check_rules.h"

#include <algorithm>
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

bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether resolvers read `host` as a number, as inet_aton does: its last
// label, past any trailing dots, is digits or 0x and hex digits.
bool readsAsNumber(std::string_view host) {
  host = host.substr(0, host.find_last_not_of('.') + 1);
  std::string_view last = host.substr(host.rfind('.') + 1);
  if (last.size() >= 2 && last[0] == '0' &&
      (last[1] == 'x' || last[1] == 'X')) {
    last.remove_prefix(2);
    return std::all_of(last.begin(), last.end(), isHexDigit);
  }
  return !last.empty() && std::all_of(last.begin(), last.end(), isDigit);
}

// localhost or a name under .localhost, in any case, with trailing dots or
// without: names every resolver keeps for the machine itself.
bool isLocalName(std::string_view host) {
  host = host.substr(0, host.find_last_not_of('.') + 1);
  // The names that systems' hosts files give the machine itself.
  for (const std::string_view own :
       {"localhost.localdomain", "ip6-localhost", "ip6-loopback"}) {
    std::string_view name = host;
    if (takePrefix(&name, own) && name.empty()) return true;
  }
  constexpr std::string_view kLocal = "localhost";
  if (host.size() < kLocal.size()) return false;
  std::string_view tail = host.substr(host.size() - kLocal.size());
  if (!takePrefix(&tail, kLocal)) return false;
  return host.size() == kLocal.size() ||
         host[host.size() - kLocal.size() - 1] == '.';
}

// Each fails the URL `text`, with why in `err` when given.
// `text` as a message may quote it: a user and password before the host
// shown as "***".
std::string quotableUrl(std::string_view text) {
  const std::size_t slashes = text.find("://");
  const std::size_t from = slashes == std::string_view::npos ? 0 : slashes + 3;
  // The authority ends at the first "/" after the scheme; its last "@"
  // ends the credentials, which may hold "@" themselves.
  const std::string_view authority =
      text.substr(from, text.find('/', from) - from);
  const std::size_t last = authority.rfind('@');
  if (last == std::string_view::npos) return std::string(text);
  const std::size_t at = from + last;
  return std::string(text.substr(0, from))
      .append("***")
      .append(text.substr(at));
}

bool urlProblem(std::string_view text, std::string* err) {
  if (err != nullptr) {
    *err = std::string("invalid URL '")
               .append(quotableUrl(text))
               .append(
                   "'; it is http://HOST[:PORT][/PATH] or "
                   "https://HOST[:PORT][/PATH]");
  }
  return false;
}

bool numberHostProblem(std::string_view text, std::string_view host,
                       std::string* err) {
  if (err != nullptr) {
    *err = std::string("invalid URL '")
               .append(text)
               .append("': its host '")
               .append(host)
               .append(
                   "' reads as a number; an address is four decimal "
                   "fields without leading zeros, such as 192.0.2.1");
  }
  return false;
}

}  // namespace

bool readCheckKind(std::string_view name, CheckRules* rules) {
  if (name == "any") {
    rules->kinds = {CheckKind::kHttp, CheckKind::kSocks5, CheckKind::kSocks4};
    rules->kindGiven = true;
    return true;
  }
  for (const CheckKind k :
       {CheckKind::kHttp, CheckKind::kSocks4, CheckKind::kSocks5}) {
    if (name == checkKindName(k)) {
      rules->kinds = {k};
      rules->kindGiven = true;
      return true;
    }
  }
  return false;
}

std::string_view anonymityName(Anonymity level) {
  switch (level) {
    case Anonymity::kTransparent:
      return "transparent";
    case Anonymity::kAnonymous:
      return "anonymous";
    case Anonymity::kElite:
      return "elite";
    case Anonymity::kUnjudged:
      break;
  }
  return "";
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

bool readCheckUrl(std::string_view text, CheckUrl* url, std::string* err) {
  const std::string_view whole = text;
  CheckUrl read;
  if (takePrefix(&text, "https://")) {
    read.secure = true;
    read.port = 443;
  } else if (!takePrefix(&text, "http://")) {
    return urlProblem(whole, err);
  }
  text = text.substr(0, text.find('#'));
  const std::size_t pathAt = text.find_first_of("/?");
  std::string_view authority = text.substr(0, pathAt);
  if (pathAt != std::string_view::npos) {
    const std::string_view path = text.substr(pathAt);
    for (const char c : path) {
      if (!isPathByte(c)) return urlProblem(whole, err);
    }
    read.path = path[0] == '/' ? "" : "/";
    read.path.append(path);
  }
  if (const std::size_t colon = authority.find(':');
      colon != std::string_view::npos) {
    std::uint64_t port = 0;
    if (!readNumber(authority.substr(colon + 1), 65535, &port)) {
      return urlProblem(whole, err);
    }
    read.port = static_cast<std::uint16_t>(port);
    authority = authority.substr(0, colon);
  }
  // A name of up to 255 bytes, as SOCKS carries it in one length byte.
  if (authority.empty() || authority.size() > 255) {
    return urlProblem(whole, err);
  }
  for (const char c : authority) {
    if (!isHostByte(c)) return urlProblem(whole, err);
  }
  // Proxies would read such a host by rules of their own (inet_aton takes
  // 0x7f.1 and 2130706433 for 127.0.0.1): only the plain form is judged.
  const bool number = readsAsNumber(authority);
  if (number ||
      authority.find_first_not_of("0123456789.") == std::string_view::npos) {
    if (!readDottedAddress(authority, &read.address)) {
      return number ? numberHostProblem(whole, authority, err)
                    : urlProblem(whole, err);
    }
    read.isAddress = true;
  }
  read.host = authority;
  *url = std::move(read);
  return true;
}

AddressScope hostScope(const CheckUrl& url) {
  if (url.isAddress) {
    std::uint32_t address = 0;
    for (const std::uint8_t byte : url.address) address = address << 8 | byte;
    return scopeOf(address);
  }
  if (isLocalName(url.host)) return scopeOf(std::uint32_t{127} << 24 | 1);
  return AddressScope::kPublic;
}

bool mayAskFor(const CheckUrl& url, bool tryPrivate, std::string* err) {
  std::string what = std::string("the check URL's host '").append(url.host);
  switch (hostScope(url)) {
    case AddressScope::kPublic:
      return true;
    case AddressScope::kPrivate:
      if (tryPrivate) return true;
      *err = what.append(url.isAddress ? "' is a private address"
                                       : "' names the proxy's own machine")
                 .append("; --private allows it");
      return false;
    case AddressScope::kNowhere:
      break;
  }
  *err = what.append(
      "' is in 0.0.0.0/8, multicast or reserved space, which no proxy can "
      "reach, even with --private");
  return false;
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

bool readFirst(std::string_view text, int* first) {
  std::uint64_t n = 0;
  if (!readNumber(text, kMaxFirst, &n)) return false;
  *first = static_cast<int>(n);
  return true;
}

}  // namespace proxysort

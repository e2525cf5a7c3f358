#include "check/probe.h"

#include <cstdint>

namespace proxysort {

namespace {

// Where a request goes when no URL is given: a name reserved never to
// resolve (RFC 6761), so that a proxy is asked to reach nothing that
// exists, neither another host nor its own services; any reply of its
// protocol, a failure included, shows it alive.
constexpr const char* kReservedName = "invalid";

// Longest status line start judged: "HTTP/1.1 200 ".
constexpr std::size_t kStatusBytes = 13;

// The most a reply to CONNECT may send before its head ends.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;

std::string hostAndPort(const std::string& host, std::uint16_t port) {
  return std::string(host).append(":").append(std::to_string(port));
}

// The Host header's value: the port only where it is not the scheme's.
std::string hostHeader(const CheckUrl& url) {
  const std::uint16_t usual = url.secure ? 443 : 80;
  return url.port == usual ? url.host : hostAndPort(url.host, url.port);
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) {
      group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    }
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    for (std::size_t k = 0; k < 4; ++k) {
      text.push_back(i + k <= bytes.size() ? kDigits[group >> (18 - 6 * k) & 63]
                                           : '=');
    }
  }
  return text;
}

bool hasCredentials(const CheckRules& rules) {
  return !rules.user.empty() || !rules.password.empty();
}

// What the tool calls itself; with a judge, followed by the run's token.
std::string userAgentOf(const CheckRules& rules) {
  return rules.judge ? "proxysort " + rules.token : "proxysort";
}

std::string request(std::string_view method, std::string_view target,
                    const std::string& host, bool close,
                    const std::string& agent,
                    const CheckRules* proxyLogin = nullptr) {
  std::string text(method);
  text.append(" ").append(target).append(" HTTP/1.1\r\nHost: ").append(host);
  text.append("\r\nUser-Agent: ").append(agent).append("\r\n");
  if (proxyLogin != nullptr && hasCredentials(*proxyLogin)) {
    text.append("Proxy-Authorization: Basic ")
        .append(base64(proxyLogin->user + ":" + proxyLogin->password))
        .append("\r\n");
  }
  if (close) text.append("Connection: close\r\n");
  return text.append("\r\n");
}

std::string bigEndian16(std::uint16_t value) {
  return {static_cast<char>(value >> 8), static_cast<char>(value & 255)};
}

std::string addressBytes(const CheckUrl& url) {
  return std::string(url.address.begin(), url.address.end());
}

std::string socks5Connect(const CheckUrl& url) {
  std::string text("\x05\x01\x00", 3);
  if (url.isAddress) {
    text.append("\x01").append(addressBytes(url));
  } else {
    text.push_back('\x03');
    text.push_back(static_cast<char>(url.host.size()));
    text.append(url.host);
  }
  return text.append(bigEndian16(url.port));
}

// SOCKS4 names a host by its address; SOCKS4a, which marks the address
// 0.0.0.1, by its name after the empty user.
// The user id is the user, if any.
std::string socks4Connect(const CheckUrl& url, const std::string& user) {
  std::string text("\x04\x01", 2);
  text.append(bigEndian16(url.port));
  if (url.isAddress) {
    return text.append(addressBytes(url)).append(user).append(1, '\0');
  }
  text.append(std::string("\0\0\0\x01", 4)).append(user).append(1, '\0');
  return text.append(url.host).append(1, '\0');
}

// RFC 1929: version 1, then each text after its length (at most 255).
std::string socks5Login(const CheckRules& rules) {
  std::string text("\x01", 1);
  for (const std::string* part : {&rules.user, &rules.password}) {
    const std::string_view cut = std::string_view(*part).substr(0, 255);
    text.push_back(static_cast<char>(cut.size()));
    text.append(cut);
  }
  return text;
}

CheckUrl reservedName() {
  CheckUrl url;
  url.host = kReservedName;
  return url;
}

// Whether an HTTP proxy is asked for a tunnel (tunnel, or an https URL)
// rather than to fetch the page itself.
bool connects(const CheckRules& rules) {
  return rules.tunnel || (rules.hasUrl && rules.url.secure);
}

// A CONNECT where a tunnel is wanted: to the URL's host and port or,
// without one, to the reserved name's https port. Else a GET.
std::string httpOpening(const CheckRules& rules) {
  const std::string agent = userAgentOf(rules);
  if (connects(rules)) {
    const std::string target = rules.hasUrl
                                   ? hostAndPort(rules.url.host, rules.url.port)
                                   : hostAndPort(kReservedName, 443);
    return request("CONNECT", target, target, false, agent, &rules);
  }
  if (!rules.hasUrl) {
    return request("GET", std::string("http://") + kReservedName + "/",
                   kReservedName, true, agent, &rules);
  }
  const std::string host = hostHeader(rules.url);
  return request("GET",
                 std::string("http://").append(host).append(rules.url.path),
                 host, true, agent, &rules);
}

}  // namespace

ProbeScript::ProbeScript(const CheckRules& rules, CheckKind kind)
    : kind_(kind),
      hasUrl_(rules.hasUrl),
      secure_(rules.url.secure),
      offersLogin_(hasCredentials(rules)),
      page_(rules.page),
      getsPage_(kind == CheckKind::kHttp && rules.hasUrl && !connects(rules)) {
  switch (kind_) {
    case CheckKind::kHttp:
      opening_ = httpOpening(rules);
      // A GET's page comes from the proxy itself, not through a tunnel.
      if (getsPage_) return;
      break;
    case CheckKind::kSocks5:
      // One method, "no authentication": a server that looks only at the
      // first method offered still finds it.
      opening_ = std::string("\x05\x01\x00", 3);
      if (hasCredentials(rules)) {
        // Both methods: none, and username and password.
        opening_ = std::string("\x05\x02\x00\x02", 4);
        login_ = socks5Login(rules);
      }
      if (hasUrl_) connect_ = socks5Connect(rules.url);
      break;
    case CheckKind::kSocks4:
      opening_ =
          socks4Connect(hasUrl_ ? rules.url : reservedName(), rules.user);
      break;
  }
  if (hasUrl_ && !secure_) tunneled_ = pageRequest(rules);
  if (hasUrl_ && secure_) hello_ = clientHello(rules.url.host, rules.hello);
}

std::string pageRequest(const CheckRules& rules) {
  return request("GET", rules.url.path, hostHeader(rules.url), true,
                 userAgentOf(rules));
}

const std::string& ProbeScript::opening() const { return opening_; }

Probe::Probe(const ProbeScript& script) : script_(script) {
  switch (script.kind_) {
    case CheckKind::kHttp:
      phase_ = Phase::kStatus;
      break;
    case CheckKind::kSocks5:
      phase_ = Phase::kSocks5Greeting;
      break;
    case CheckKind::kSocks4:
      phase_ = Phase::kSocks4Reply;
      break;
  }
}

Probe::Step Probe::receive(std::string_view bytes, std::string_view* next) {
  *next = {};
  held_.append(bytes);
  return judge(next);
}

namespace {

// What the first `held` bytes of a status line say: kWrong at the first
// byte that cannot be one, kMore until kStatusBytes are in.
Probe::Step statusSoFar(std::string_view held) {
  static constexpr std::string_view kShape = "HTTP/1.? ddd ";
  for (std::size_t i = 0; i < held.size() && i < kStatusBytes; ++i) {
    const char c = held[i];
    const char want = kShape[i];
    const bool fits = want == '?'   ? c == '0' || c == '1'
                      : want == 'd' ? c >= '0' && c <= '9'
                      : i == kStatusBytes - 1
                          ? c == ' ' || c == '\r' || c == '\n'
                          : c == want;
    if (!fits) return Probe::Step::kWrong;
  }
  return held.size() < kStatusBytes ? Probe::Step::kMore
                                    : Probe::Step::kAnswered;
}

// Where an HTTP head that `held` begins ends: past its empty line (CR LF or
// LF alone); npos until it is in.
std::size_t headEnd(std::string_view held) {
  for (std::size_t at = held.find('\n'); at != std::string_view::npos;
       at = held.find('\n', at + 1)) {
    if (held.substr(at + 1, 1) == "\n") return at + 2;
    if (held.substr(at + 1, 2) == "\r\n") return at + 3;
  }
  return std::string_view::npos;
}

// The length of a SOCKS5 CONNECT reply from its first bytes; 0 until known,
// -1 when it cannot be one.
int socks5ReplyBytes(std::string_view held) {
  if (held.size() < 4) return 0;
  switch (held[3]) {
    case 1:
      return 10;
    case 4:
      return 22;
    case 3:
      return held.size() < 5 ? 0 : 7 + static_cast<unsigned char>(held[4]);
    default:
      return -1;
  }
}

// Whether a SOCKS5 server's choice of method answers a greeting of ours:
// "no authentication" (offered always), username and password (offered
// with credentials; without them, a server's way of wanting a password)
// or none acceptable (FF).
bool socks5MethodFits(char method) {
  return method == '\x00' || method == '\x02' || method == '\xff';
}

}  // namespace

Probe::Step Probe::judge(std::string_view* next) {
  const std::string_view held = held_;
  switch (phase_) {
    case Phase::kStatus: {
      const Step step = statusSoFar(held);
      if (step != Step::kAnswered) return step;
      spoke_ = true;
      return proxyStatus(next);
    }
    case Phase::kPage: {
      const HttpReply::State state = reply_->feed(held);
      held_.clear();
      return page(state);
    }
    case Phase::kServerHello: {
      const ServerHelloReader::Step step = serverHello_.feed(held);
      held_.clear();
      if (step == ServerHelloReader::Step::kMore) return Step::kMore;
      // An alert is a TLS server refusing our hello; anything else is not
      // the URL's server at all. Either way the page cannot be had.
      return step == ServerHelloReader::Step::kServerHello ? Step::kAnswered
                                                           : Step::kOtherPage;
    }
    case Phase::kConnectHead:
      return afterConnect(next);
    case Phase::kSocks5Greeting:
      if (!held.empty() && held[0] != '\x05') return Step::kWrong;
      if (held.size() < 2) return Step::kMore;
      // A method never offered is no SOCKS5 server's choice: an echo sends
      // back 05 01, the greeting's count of methods.
      if (!socks5MethodFits(held[1])) return Step::kWrong;
      spoke_ = true;
      if (held[1] == '\x02' && !script_.login_.empty()) {
        if (held.size() > 2) return Step::kWrong;
        held_.clear();
        phase_ = Phase::kSocks5Login;
        *next = script_.login_;
        return Step::kMore;
      }
      // Username and password where they were not offered, or none
      // acceptable (FF): the proxy wants a password.
      if (held[1] != '\x00') return Step::kPassword;
      held_.erase(0, 2);
      return afterGreeting(next);
    case Phase::kSocks5Login:
      if (!held.empty() && held[0] != '\x01') return Step::kWrong;
      if (held.size() < 2) return Step::kMore;
      // Any status but 00: the password given was refused.
      if (held[1] != '\x00') return Step::kPassword;
      held_.erase(0, 2);
      return afterGreeting(next);
    case Phase::kSocks5Reply: {
      if (!held.empty() && held[0] != '\x05') return Step::kWrong;
      if (held.size() > 1 && held[1] != '\x00') return Step::kWrong;
      const int length = socks5ReplyBytes(held);
      if (length < 0) return Step::kWrong;
      if (length == 0 || held.size() < static_cast<std::size_t>(length)) {
        return Step::kMore;
      }
      held_.erase(0, static_cast<std::size_t>(length));
      return afterTunnel(next);
    }
    case Phase::kSocks4Reply: {
      if (!held.empty() && held[0] != '\x00') return Step::kWrong;
      if (held.size() > 1 && (held[1] < '\x5a' || held[1] > '\x5d')) {
        return Step::kWrong;
      }
      spoke_ = held.size() > 1;
      if (held.size() < 8) return Step::kMore;
      // Offered a user id and told it is not the one (5D): it wants another.
      if (script_.offersLogin_ && held[1] == '\x5d') return Step::kPassword;
      if (!script_.hasUrl_) return Step::kAnswered;
      if (held[1] != '\x5a') return Step::kWrong;
      held_.erase(0, 8);
      return afterTunnel(next);
    }
  }
  return Step::kWrong;
}

// The HTTP proxy's own status, to a GET or a CONNECT.
Probe::Step Probe::proxyStatus(std::string_view* next) {
  const std::string_view code = std::string_view(held_).substr(9, 3);
  // One that wants a password is of no use to someone holding a public
  // list; some (tinyproxy) refuse the credentials offered with 401.
  if (code == "407") return Step::kPassword;
  if (script_.offersLogin_ && code == "401") return Step::kPassword;
  // Without a URL any other status will do: the proxy speaks HTTP.
  if (!script_.hasUrl_) return Step::kAnswered;
  if (code[0] != '2') return Step::kWrong;
  if (script_.getsPage_) return startPage();
  phase_ = Phase::kConnectHead;
  return afterConnect(next);
}

// The page's reply is read next, to the bytes of body its rule needs.
void Probe::readPage() {
  phase_ = Phase::kPage;
  reply_.emplace(pageBytes(script_.page_));
}

// The page's reply, read whole from its first byte, which held_ holds.
Probe::Step Probe::startPage() {
  readPage();
  const HttpReply::State state = reply_->feed(held_);
  held_.clear();
  return page(state);
}

// The page so far: a status other than 2xx is the proxy's no (or the
// tunnel's far end's); a whole 2xx reply is judged by the page's rule.
Probe::Step Probe::page(HttpReply::State state) {
  const int status = reply_->status();
  if (status != 0 && (status < 200 || status > 299)) return Step::kWrong;
  if (state == HttpReply::State::kMore) return Step::kMore;
  if (state == HttpReply::State::kBad) return Step::kWrong;
  const PageVerdict verdict = judgePage(script_.page_, *reply_, state);
  if (!verdict.isPage) return Step::kOtherPage;
  anonymity_ = verdict.anonymity;
  return Step::kAnswered;
}

Probe::Step Probe::closed() {
  if (phase_ != Phase::kPage) return Step::kWrong;
  return page(reply_->finish());
}

// A 2xx to CONNECT: the tunnel opens once its head has ended.
Probe::Step Probe::afterConnect(std::string_view* next) {
  const std::size_t end = headEnd(held_);
  if (end == std::string::npos) {
    return held_.size() > kMaxHeadBytes ? Step::kWrong : Step::kMore;
  }
  held_.erase(0, end);
  return afterTunnel(next);
}

// SOCKS5 once the proxy let us in: without a URL it has answered; with
// one it gets the CONNECT.
Probe::Step Probe::afterGreeting(std::string_view* next) {
  if (!script_.hasUrl_) return Step::kAnswered;
  phase_ = Phase::kSocks5Reply;
  *next = script_.connect_;
  // A reply before its request is sent is not SOCKS.
  return held_.empty() ? Step::kMore : Step::kWrong;
}

// Through an open tunnel: an http URL gets its request, whose reply must
// be the page; an https one a TLS hello, which its server must answer.
Probe::Step Probe::afterTunnel(std::string_view* next) {
  if (!script_.tunneled_.empty()) {
    readPage();
    *next = script_.tunneled_;
  } else if (!script_.hello_.empty()) {
    phase_ = Phase::kServerHello;
    *next = script_.hello_;
  } else {
    return Step::kAnswered;
  }
  // A reply before its request is sent is not the page's.
  return held_.empty() ? Step::kMore : Step::kWrong;
}

}  // namespace proxysort

#include "check/tls_hello.h"

#include <initializer_list>

namespace proxysort {

namespace {

// Record content types and handshake message types (RFC 8446, 5.1 and 4).
constexpr int kAlertRecord = 21;
constexpr int kHandshakeRecord = 22;
constexpr int kClientHelloType = 1;
constexpr int kServerHelloType = 2;

// Extension numbers (RFC 8446 4.2; RFC 6066; RFC 7301; RFC 7627; RFC 5746;
// RFC 7685).
enum Extension : std::uint16_t {
  kServerName = 0,
  kSupportedGroups = 10,
  kEcPointFormats = 11,
  kSignatureAlgorithms = 13,
  kAlpn = 16,
  kPadding = 21,
  kExtendedMasterSecret = 23,
  kSupportedVersions = 43,
  kPskKeyExchangeModes = 45,
  kKeyShare = 51,
  kRenegotiationInfo = 0xff01,
};

constexpr std::uint16_t kX25519 = 0x001d;

// TLS 1.3's three, then ECDHE with ECDSA or RSA for 1.2: AES-GCM, ChaCha20.
constexpr std::initializer_list<std::uint16_t> kCipherSuites = {
    0x1301, 0x1302, 0x1303, 0xc02b, 0xc02f, 0xc02c, 0xc030, 0xcca9, 0xcca8};
// x25519, secp256r1, secp384r1.
constexpr std::initializer_list<std::uint16_t> kGroups = {kX25519, 0x0017,
                                                          0x0018};
// ECDSA P-256, RSA-PSS, PKCS#1 with SHA-256; the same with SHA-384; then
// RSA-PSS and PKCS#1 with SHA-512.
constexpr std::initializer_list<std::uint16_t> kSignatureSchemes = {
    0x0403, 0x0804, 0x0401, 0x0503, 0x0805, 0x0501, 0x0806, 0x0601};

// The longest DNS name, in bytes.
constexpr std::size_t kLongestName = 255;

// Old middleboxes stall on a hello of 256 to 511 bytes: one of these
// lengths is made 512 with a padding extension, as browsers do.
constexpr std::size_t kStallFrom = 256;
constexpr std::size_t kPaddedLength = 512;

void put16(std::string* text, std::size_t value) {
  text->push_back(static_cast<char>(value >> 8 & 255));
  text->push_back(static_cast<char>(value & 255));
}

void put24(std::string* text, std::size_t value) {
  text->push_back(static_cast<char>(value >> 16 & 255));
  put16(text, value & 0xffff);
}

// `body` after its length in `width` bytes (1 or 2).
std::string sized(std::string_view body, int width = 2) {
  std::string text;
  if (width == 1) {
    text.push_back(static_cast<char>(body.size()));
  } else {
    put16(&text, body.size());
  }
  return text.append(body);
}

std::string list16(std::initializer_list<std::uint16_t> values) {
  std::string text;
  for (const std::uint16_t value : values) put16(&text, value);
  return text;
}

template <std::size_t N>
std::string raw(const std::array<std::uint8_t, N>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string extension(Extension type, std::string_view body) {
  std::string text;
  put16(&text, type);
  return text.append(sized(body));
}

bool isIpv4(std::string_view host) {
  int parts = 0;
  std::size_t digits = 0;
  int value = 0;
  for (const char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
      value = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      value = value * 10 + (c - '0');
      ++digits;
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

// The name that server_name carries, or empty for none (RFC 6066, 3).
std::string_view serverName(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const bool address =
      isIpv4(host) || host.find_first_of(":[") != std::string_view::npos;
  if (address || host.size() > kLongestName) return {};
  return host;
}

std::string extensions(std::string_view host, const HelloBytes& bytes) {
  std::string text;
  const std::string_view name = serverName(host);
  if (!name.empty()) {
    std::string entry(1, '\0');  // one entry, of type host_name
    entry.append(sized(name));
    text.append(extension(kServerName, sized(entry)));
  }
  text.append(extension(kExtendedMasterSecret, ""));
  text.append(extension(kRenegotiationInfo, sized("", 1)));
  text.append(extension(kSupportedGroups, sized(list16(kGroups))));
  text.append(extension(kEcPointFormats,
                        sized(std::string_view("\0", 1), 1)));  // uncompressed
  text.append(extension(kAlpn, sized(sized("http/1.1", 1))));
  text.append(
      extension(kSignatureAlgorithms, sized(list16(kSignatureSchemes))));
  std::string share;
  put16(&share, kX25519);
  share.append(sized(raw(bytes.keyShare)));
  text.append(extension(kKeyShare, sized(share)));
  text.append(extension(kPskKeyExchangeModes, sized("\1", 1)));  // psk_dhe_ke
  text.append(
      extension(kSupportedVersions, sized(list16({0x0304, 0x0303}), 1)));
  return text;
}

// The padding extension that takes a hello of `length` bytes (its
// handshake header included) out of the lengths that stall; or empty.
std::string padding(std::size_t length) {
  if (length < kStallFrom || length >= kPaddedLength) return {};
  const std::size_t missing = kPaddedLength - length;
  // Its own 4 bytes count; where they would overshoot, one byte of zero.
  return extension(kPadding, std::string(missing >= 4 ? missing - 4 : 1, '\0'));
}

}  // namespace

std::string clientHello(std::string_view host, const HelloBytes& bytes) {
  std::string hello;
  put16(&hello, 0x0303);
  hello.append(raw(bytes.random));
  hello.append(sized(raw(bytes.sessionId), 1));
  hello.append(sized(list16(kCipherSuites)));
  hello.append(sized(std::string(1, '\0'), 1));  // no compression
  std::string more = extensions(host, bytes);
  // The hello's length so far: the handshake header, the fields, the
  // extensions' length and the extensions.
  more.append(padding(4 + hello.size() + 2 + more.size()));
  hello.append(sized(more));

  std::string message(1, static_cast<char>(kClientHelloType));
  put24(&message, hello.size());
  message.append(hello);
  std::string record(1, static_cast<char>(kHandshakeRecord));
  put16(&record, 0x0301);
  return record.append(sized(message));
}

namespace {

using Step = ServerHelloReader::Step;

// The bytes judged: the record header, the handshake header and the
// ServerHello's legacy version.
constexpr std::size_t kJudgedBytes = 11;

// The longest record a server may send unencrypted (RFC 8446, 5.1).
constexpr std::size_t kLongestRecord = 1 << 14;

// A ServerHello's shortest and longest body: version, random, an empty or
// 32-byte session id, suite, compression, then 2^16-1 bytes of extensions
// after their length.
constexpr std::size_t kShortestHello = 2 + 32 + 1 + 2 + 1;
constexpr std::size_t kLongestHello = kShortestHello + 32 + 2 + 0xffff;

int byteAt(std::string_view held, std::size_t i) {
  return static_cast<unsigned char>(held[i]);
}

// 0x0301 to 0x0303 from byte `at`: TLS 1.0 to 1.2, as 1.3 too names itself.
Step versionSoFar(std::string_view held, std::size_t at) {
  if (held.size() > at && byteAt(held, at) != 3) return Step::kNotTls;
  if (held.size() <= at + 1) return Step::kMore;
  const int minor = byteAt(held, at + 1);
  return minor >= 1 && minor <= 3 ? Step::kMore : Step::kNotTls;
}

// An alert record: two bytes, the first its level, warning or fatal.
Step alertSoFar(std::string_view held) {
  if (held.size() < 5) return Step::kMore;
  if (byteAt(held, 3) != 0 || byteAt(held, 4) != 2) return Step::kNotTls;
  if (held.size() < 6) return Step::kMore;
  const int level = byteAt(held, 5);
  return level == 1 || level == 2 ? Step::kAlert : Step::kNotTls;
}

Step handshakeSoFar(std::string_view held) {
  if (held.size() < 5) return Step::kMore;
  const std::size_t record = byteAt(held, 3) << 8 | byteAt(held, 4);
  if (record < kJudgedBytes - 5 || record > kLongestRecord) {
    return Step::kNotTls;
  }
  if (held.size() < 6) return Step::kMore;
  if (byteAt(held, 5) != kServerHelloType) return Step::kNotTls;
  if (held.size() < 9) return Step::kMore;
  const std::size_t message =
      byteAt(held, 6) << 16 | byteAt(held, 7) << 8 | byteAt(held, 8);
  if (message < kShortestHello || message > kLongestHello) {
    return Step::kNotTls;
  }
  const Step version = versionSoFar(held, 9);
  if (version != Step::kMore || held.size() < kJudgedBytes) return version;
  return Step::kServerHello;
}

Step judge(std::string_view held) {
  if (held.empty()) return Step::kMore;
  const int type = byteAt(held, 0);
  if (type != kHandshakeRecord && type != kAlertRecord) return Step::kNotTls;
  const Step version = versionSoFar(held, 1);
  if (version != Step::kMore) return version;
  return type == kAlertRecord ? alertSoFar(held) : handshakeSoFar(held);
}

}  // namespace

ServerHelloReader::Step ServerHelloReader::feed(std::string_view bytes) {
  if (step_ != Step::kMore) return step_;
  held_.append(bytes.substr(0, kJudgedBytes - held_.size()));
  step_ = judge(held_);
  return step_;
}

}  // namespace proxysort

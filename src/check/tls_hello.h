#ifndef PROXYSORT_CHECK_TLS_HELLO_H_
#define PROXYSORT_CHECK_TLS_HELLO_H_

// Whether a tunnel reaches a TLS server, without a TLS library: a
// ClientHello is sent through it and the first bytes back are judged. The
// handshake is never finished.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace proxysort {

// The unpredictable bytes of a ClientHello, which the caller draws (from
// std::random_device): its random, its legacy session id and its x25519
// key share, which need not be a real key since nothing is ever derived
// from it.
struct HelloBytes {
  std::array<std::uint8_t, 32> random{};
  std::array<std::uint8_t, 32> sessionId{};
  std::array<std::uint8_t, 32> keyShare{};
};

// One TLS record holding a ClientHello for `host` that servers of TLS 1.3
// and 1.2 take. `host` goes in server_name unless it cannot be a DNS name
// there: empty, an IPv4 or IPv6 address, or longer than 255 bytes; a
// trailing dot is left off.
std::string clientHello(std::string_view host, const HelloBytes& bytes);

// Judges the first bytes a server sends back to a ClientHello.
class ServerHelloReader {
 public:
  enum class Step {
    kMore,         // not yet known: feed more
    kServerHello,  // a handshake record opening with a ServerHello
    kAlert,        // a TLS alert record: a TLS server that refused the
                   // hello; no ServerHello, so not a tunnel that works
    kNotTls,       // anything else
  };

  // Takes the next bytes, in pieces of any size; the verdict is the same
  // however they are cut. kMore until one is reached; from then on the
  // same verdict, and bytes beyond those judged are not looked at. A first
  // record too short for the handshake header and the hello's version is
  // kNotTls: no server cuts its ServerHello there.
  Step feed(std::string_view bytes);

 private:
  std::string held_;  // the bytes judged so far
  Step step_ = Step::kMore;
};

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_TLS_HELLO_H_

#ifndef PROXYSORT_TESTING_PRETEND_PROXIES_H_
#define PROXYSORT_TESTING_PRETEND_PROXIES_H_

// Proxies that the tests serve themselves on loopback addresses, one
// behaviour each, and a web server for them to reach. Each counts the
// connections it accepts. Everything stops when the object goes. Its
// sockets stay out of the programs the tests start. Each connection is
// served on a thread of its own, with a small stack, joined once it ends:
// what the proxies cost follows the connections open, not those made.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace proxysort {

enum class Behaviour {
  kHttp,            // a working HTTP proxy: forwards GET, opens CONNECT tunnels
  kHttpForbids,     // replies 403 to every request
  kHttpNoTunnel,    // forwards GET, replies 403 to CONNECT (as squid's stock
                    // rules do to ports other than 443)
  kSilent,          // accepts, reads, never replies
  kNeverAccepts,    // its accept queue full: a connection is never made
  kCloses,          // closes as soon as it accepts
  kClosesSlowly,    // closes 0.4 of the tool's timeout after it accepts
  kSsh,             // greets in another protocol
  kLate,            // replies 200 once the tool's timeout has passed
  kSlow,            // replies 200 half the tool's timeout late
  kHttpAfter150,    // replies 200 150 ms late
  kHttpAfter300,    // replies 200 300 ms late
  kEcho,            // sends back every byte it reads
  kTrickles,        // its status line, a byte at a time, slower than timeout
  kSocks5,          // a working SOCKS5 proxy, without authentication
  kSocks4,          // a working SOCKS4a proxy
  kHttpPassword,    // replies 407 to every request
  kSocks5Password,  // SOCKS5 that chooses username and password (05 02)
  kSocks5NoMethod,  // SOCKS5 that takes none of the methods offered (05 FF)
  kWeb,             // a web server: 200 for /ok, 404 for every other path
  kNoListener,      // the address and port, with nothing there
  kSocks4Slow,   // SOCKS4a whose every reply, a close too, is 0.4 timeout late
  kSocks4ToNul,  // SOCKS4a that reads to the user's NUL before the version
  kSocks5FirstOnly,  // SOCKS5 that looks only at the first method offered
  kSocks4NotSocks5,  // SOCKS4a, and to SOCKS5 "a password" (05 02); closes HTTP
  kSocks5NotHttp,    // SOCKS5, and 403 to any HTTP request
  // Working proxies that let in only the user "user" with the password
  // kPretendPassword: HTTP Basic (407 otherwise), SOCKS5 username and
  // password (RFC 1929: status 01 otherwise; FF where 02 is not offered),
  // and SOCKS4 wanting the user id "user" (5D, ids differ, otherwise).
  kHttpWantsLogin,
  kSocks5WantsLogin,
  kSocks4WantsUser,
};

inline constexpr const char* kPretendPassword = "s3cret";

// How long the tool is given per proxy in these tests, and what kLate and
// kTrickles take beyond it.
inline constexpr auto kPretendTimeout = std::chrono::milliseconds(1000);

class PretendProxies {
 public:
  PretendProxies() = default;
  PretendProxies(const PretendProxies&) = delete;
  PretendProxies& operator=(const PretendProxies&) = delete;
  ~PretendProxies() { stop(); }

  // A port free on 127.0.0.1, likely free on the other loopback addresses.
  static std::uint16_t freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = endpoint("127.0.0.1", 0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
  }

  // Serves `behaviour` on address:port; returns its index for
  // connections(), or -1 when the address could not be had. Call before
  // start().
  int add(const std::string& address, std::uint16_t port, Behaviour behaviour) {
    auto server = std::make_unique<Server>();
    server->behaviour = behaviour;
    if (behaviour != Behaviour::kNoListener) {
      server->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const int yes = 1;
      setsockopt(server->fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      sockaddr_in a = endpoint(address, port);
      const int backlog = behaviour == Behaviour::kNeverAccepts ? 0 : 512;
      if (bind(server->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
          listen(server->fd, backlog) != 0) {
        close(server->fd);
        return -1;
      }
      if (behaviour == Behaviour::kNeverAccepts) fillQueue(*server, a);
    }
    servers_.push_back(std::move(server));
    return static_cast<int>(servers_.size()) - 1;
  }

  void start() {
    acceptor_ = std::thread([this] { acceptAll(); });
  }

  int connections(int index) const { return servers_[index]->accepted; }
  int totalConnections() const {
    int total = 0;
    for (const auto& s : servers_) total += s->accepted;
    return total;
  }

  void stop() {
    if (stopping_.exchange(true)) return;
    if (acceptor_.joinable()) acceptor_.join();
    // The acceptor, which alone starts handlers, has ended.
    for (const auto& h : handlers_) pthread_join(h->thread, nullptr);
    handlers_.clear();
    for (const auto& s : servers_) {
      if (s->fd >= 0) close(s->fd);
      for (const int fd : s->queued) close(fd);
    }
  }

 private:
  struct Server {
    Behaviour behaviour;
    int fd = -1;
    std::vector<int> queued;  // the tests' own connections that fill a queue
    std::atomic<int> accepted{0};
  };

  // A connection being served, on its own thread.
  struct Handler {
    std::function<void()> work;
    pthread_t thread{};
    std::atomic<bool> done{false};
  };

  // Enough for any behaviour, sanitized too: a few buffers of 4 KiB.
  static constexpr std::size_t kHandlerStack = 256 * 1024;

  static void* runHandler(void* handler) {
    auto* h = static_cast<Handler*>(handler);
    h->work();
    h->done = true;
    return nullptr;
  }

  // Serves `work` on a new thread; false, `work` not run, when no thread
  // can be had.
  bool spawn(std::function<void()> work) {
    auto handler = std::make_unique<Handler>();
    handler->work = std::move(work);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kHandlerStack);
    const int error = pthread_create(&handler->thread, &attributes, &runHandler,
                                     handler.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) return false;
    handlers_.push_back(std::move(handler));
    return true;
  }

  // Joins the handlers whose connections have ended.
  void reap() {
    for (auto h = handlers_.begin(); h != handlers_.end();) {
      if (!(*h)->done) {
        ++h;
        continue;
      }
      pthread_join((*h)->thread, nullptr);
      h = handlers_.erase(h);
    }
  }

  static sockaddr_in endpoint(const std::string& address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
  }

  // A backlog of 0 holds one connection that is never accepted; two more
  // make sure that a SYN finds no room and goes unanswered.
  static void fillQueue(Server& server, sockaddr_in a) {
    for (int i = 0; i < 3; ++i) {
      const int fd =
          socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      server.queued.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  void acceptAll() {
    std::vector<pollfd> polled;
    std::vector<Server*> owners;
    for (const auto& s : servers_) {
      if (s->fd < 0 || s->behaviour == Behaviour::kNeverAccepts) continue;
      polled.push_back({s->fd, POLLIN, 0});
      owners.push_back(s.get());
    }
    while (!stopping_) {
      reap();
      if (poll(polled.data(), polled.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < polled.size(); ++i) {
        if ((polled[i].revents & POLLIN) == 0) continue;
        const int fd = accept4(polled[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++owners[i]->accepted;
        const Behaviour behaviour = owners[i]->behaviour;
        // Without a thread the connection is closed unserved: the tool
        // then finds the proxy closing, and the test fails.
        if (!spawn([this, fd, behaviour] {
              serve(fd, behaviour);
              close(fd);
            })) {
          close(fd);
        }
      }
    }
  }

  // Reads what is there within 50 ms; false at the stream's end, an error
  // or the stop.
  bool readSome(int fd, std::string* into) {
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) return false;
      into->append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    return false;
  }

  // The first byte the client sends, left to be read; -1 at its end.
  int firstByte(int fd) {
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      unsigned char byte = 0;
      if (recv(fd, &byte, 1, MSG_PEEK) != 1) return -1;
      return byte;
    }
    return -1;
  }

  // Reads until `into` holds at least `size` bytes.
  bool readAtLeast(int fd, std::string* into, std::size_t size) {
    while (into->size() < size) {
      if (!readSome(fd, into)) return false;
    }
    return true;
  }

  bool readHead(int fd, std::string* into) {
    while (into->find("\r\n\r\n") == std::string::npos) {
      if (!readSome(fd, into)) return false;
    }
    return true;
  }

  static bool sendAll(int fd, const std::string& bytes) {
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  void waitForStop() {
    while (!stopping_)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // A connection to a.b.c.d:port; -1 when refused.
  // Address 0 is a name that did not resolve.
  static int dial(std::uint32_t address, std::uint16_t port) {
    if (address == 0) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // The tests name hosts by address.
  static std::uint32_t addressOf(const std::string& host) {
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1) return 0;
    return ntohl(a.s_addr);
  }

  // Copies bytes both ways until either side ends.
  void relay(int a, int b) {
    while (!stopping_) {
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (p[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = read(p[i].fd, buffer, sizeof buffer);
        if (got <= 0) return;
        if (!sendAll(p[1 - i].fd,
                     std::string(buffer, static_cast<std::size_t>(got)))) {
          return;
        }
      }
    }
  }

  void serve(int fd, Behaviour behaviour) {
    std::string in;
    switch (behaviour) {
      case Behaviour::kHttp:
        return serveHttp(fd, false, true);
      case Behaviour::kHttpNoTunnel:
        return serveHttp(fd, false, false);
      case Behaviour::kHttpWantsLogin:
        return serveHttp(fd, true, true);
      case Behaviour::kSocks5WantsLogin:
        return serveSocks5(fd, false, true);
      case Behaviour::kSocks4WantsUser:
        return serveSocks4(fd, false, true);
      case Behaviour::kHttpForbids:
        if (readHead(fd, &in)) sendAll(fd, "HTTP/1.1 403 Forbidden\r\n\r\n");
        return;
      case Behaviour::kSilent:
        while (readSome(fd, &in)) {
        }
        return waitForStop();
      case Behaviour::kCloses:
        return;
      case Behaviour::kClosesSlowly:
        std::this_thread::sleep_for(kPretendTimeout * 2 / 5);
        return;
      case Behaviour::kSsh:
        sendAll(fd, "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n");
        while (readSome(fd, &in)) {
        }
        return;
      case Behaviour::kLate:
        if (!readHead(fd, &in)) return;
        std::this_thread::sleep_for(kPretendTimeout +
                                    std::chrono::milliseconds(500));
        sendAll(fd, "HTTP/1.1 200 OK\r\n\r\n");
        return;
      case Behaviour::kSlow:
        if (!readHead(fd, &in)) return;
        std::this_thread::sleep_for(kPretendTimeout / 2);
        sendAll(fd, "HTTP/1.1 200 OK\r\n\r\n");
        return;
      case Behaviour::kHttpAfter150:
      case Behaviour::kHttpAfter300:
        if (!readHead(fd, &in)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(
            behaviour == Behaviour::kHttpAfter150 ? 150 : 300));
        sendAll(fd, "HTTP/1.1 200 OK\r\n\r\n");
        return;
      case Behaviour::kEcho:
        while (readSome(fd, &in)) {
          if (!sendAll(fd, in)) return;
          in.clear();
        }
        return;
      case Behaviour::kTrickles:
        if (!readHead(fd, &in)) return;
        for (const char c : std::string("HTTP/1.1 200 OK\r\n\r\n")) {
          if (stopping_ || !sendAll(fd, std::string(1, c))) return;
          std::this_thread::sleep_for(kPretendTimeout / 8);
        }
        return;
      case Behaviour::kSocks5:
        return serveSocks5(fd, false, false);
      case Behaviour::kHttpPassword:
        if (readHead(fd, &in)) {
          sendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
        }
        return;
      case Behaviour::kSocks5Password:
      case Behaviour::kSocks5NoMethod:
        if (readAtLeast(fd, &in, 2) && in[0] == 5) {
          const char method =
              behaviour == Behaviour::kSocks5Password ? '\x02' : '\xff';
          sendAll(fd, std::string("\x05", 1) + method);
          while (readSome(fd, &in)) {
          }
        }
        return;
      case Behaviour::kSocks4:
        return serveSocks4(fd, false, false);
      case Behaviour::kSocks4Slow:
        std::this_thread::sleep_for(kPretendTimeout * 2 / 5);
        return serveSocks4(fd, false, false);
      case Behaviour::kSocks4ToNul:
        return serveSocks4(fd, true, false);
      case Behaviour::kSocks4NotSocks5:
        switch (firstByte(fd)) {
          case 4:
            return serveSocks4(fd, false, false);
          case 5:
            return serve(fd, Behaviour::kSocks5Password);
          default:
            return;
        }
      case Behaviour::kSocks5NotHttp:
        return serve(fd, firstByte(fd) == 5 ? Behaviour::kSocks5
                                            : Behaviour::kHttpForbids);
      case Behaviour::kSocks5FirstOnly:
        return serveSocks5(fd, true, false);
      case Behaviour::kWeb:
        return serveWeb(fd);
      case Behaviour::kNeverAccepts:
      case Behaviour::kNoListener:
        return;
    }
  }

  void serveWeb(int fd) {
    std::string in;
    if (!readHead(fd, &in)) return;
    const bool ok = in.rfind("GET /ok ", 0) == 0;
    sendAll(fd, ok ? "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nok\n"
                   : "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  }

  // GET http://host:port/path and CONNECT host:port, hosts by address.
  // With wantsLogin, only a request with Basic "user:" kPretendPassword.
  // Without tunnels, 403 to every CONNECT.
  void serveHttp(int fd, bool wantsLogin, bool tunnels) {
    std::string in;
    if (!readHead(fd, &in)) return;
    // "user:s3cret" in base64.
    if (wantsLogin &&
        in.find("\r\nProxy-Authorization: Basic dXNlcjpzM2NyZXQ=\r\n") ==
            std::string::npos) {
      sendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
      return;
    }
    const std::size_t space = in.find(' ');
    const std::string method = in.substr(0, space);
    if (method == "CONNECT" && !tunnels) {
      sendAll(fd, "HTTP/1.1 403 Forbidden\r\n\r\n");
      return;
    }
    std::string target =
        in.substr(space + 1, in.find(' ', space + 1) - space - 1);
    if (method == "GET" && target.rfind("http://", 0) == 0)
      target = target.substr(7);
    const std::size_t slash = target.find('/');
    const std::string authority = target.substr(0, slash);
    const std::string path =
        slash == std::string::npos ? "/" : target.substr(slash);
    const std::size_t colon = authority.find(':');
    const std::string host = authority.substr(0, colon);
    const std::uint16_t port = colon == std::string::npos
                                   ? 80
                                   : static_cast<std::uint16_t>(std::stoi(
                                         authority.substr(colon + 1)));
    const int upstream = dial(addressOf(host), port);
    if (upstream < 0) {
      sendAll(fd, "HTTP/1.1 502 Bad Gateway\r\n\r\n");
      return;
    }
    if (method == "CONNECT") {
      sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
    } else {
      sendAll(upstream,
              "GET " + path + " HTTP/1.0\r\nHost: " + authority + "\r\n\r\n");
    }
    relay(fd, upstream);
    close(upstream);
  }

  // With firstOnly, only the first method offered is looked at: "no
  // authentication" elsewhere in the list is not seen.
  void serveSocks5(int fd, bool firstOnly, bool wantsLogin) {
    std::string in;
    if (!readAtLeast(fd, &in, 2) || in[0] != 5 ||
        !readAtLeast(fd, &in, 2 + static_cast<unsigned char>(in[1]))) {
      return;
    }
    if (firstOnly && (in[1] == 0 || in[2] != 0)) {
      sendAll(fd, std::string("\x05\xff", 2));
      return;
    }
    if (wantsLogin) {
      if (!loggedIn(fd, &in)) return;
    } else if (!sendAll(fd, std::string("\x05\x00", 2))) {
      return;
    }
    in.clear();
    if (!readAtLeast(fd, &in, 5)) return;
    std::uint32_t address = 0;
    std::size_t end = 0;
    if (in[3] == 1) {
      end = 10;
      if (!readAtLeast(fd, &in, end)) return;
      for (int i = 4; i < 8; ++i)
        address = address << 8 | static_cast<unsigned char>(in[i]);
    } else if (in[3] == 3) {
      end = 7 + static_cast<unsigned char>(in[4]);
      if (!readAtLeast(fd, &in, end)) return;
      address = addressOf(in.substr(5, end - 7));
    } else {
      return;
    }
    const std::uint16_t port = static_cast<std::uint16_t>(
        static_cast<unsigned char>(in[end - 2]) << 8 |
        static_cast<unsigned char>(in[end - 1]));
    const int upstream = dial(address, port);
    const char reply = upstream < 0 ? 5 : 0;  // 5: refused
    sendAll(fd, std::string("\x05", 1) + reply +
                    std::string("\x00\x01\x7f\x00\x00\x01\x00\x00", 8));
    if (upstream < 0) return;
    relay(fd, upstream);
    close(upstream);
  }

  // RFC 1929 after the methods in `in`: true once "user" and
  // kPretendPassword are in.
  bool loggedIn(int fd, std::string* in) {
    if (in->find('\x02', 2) == std::string::npos) {
      sendAll(fd, std::string("\x05\xff", 2));
      return false;
    }
    if (!sendAll(fd, std::string("\x05\x02", 2))) return false;
    in->clear();
    if (!readAtLeast(fd, in, 2) || (*in)[0] != 1) return false;
    const std::size_t userEnd = 2 + static_cast<unsigned char>((*in)[1]);
    if (!readAtLeast(fd, in, userEnd + 1)) return false;
    const std::size_t end =
        userEnd + 1 + static_cast<unsigned char>((*in)[userEnd]);
    if (!readAtLeast(fd, in, end)) return false;
    const bool right =
        in->substr(2, userEnd - 2) == "user" &&
        in->substr(userEnd + 1, end - userEnd - 1) == kPretendPassword;
    sendAll(fd, std::string(right ? "\x01\x00" : "\x01\x01", 2));
    return right;
  }

  // With toNul, the request is read to the NUL after the user before its
  // version is looked at. With wantsUser, only the user id "user" is let in.
  void serveSocks4(int fd, bool toNul, bool wantsUser) {
    std::string in;
    if (!readAtLeast(fd, &in, 9)) return;
    while (toNul && in.find('\0', 8) == std::string::npos) {
      if (!readSome(fd, &in)) return;
    }
    if (in[0] != 4) return;
    while (in.find('\0', 8) == std::string::npos) {
      if (!readSome(fd, &in)) return;
    }
    if (wantsUser && in.substr(8, in.find('\0', 8) - 8) != "user") {
      sendAll(fd, std::string("\x00\x5d", 2) + std::string(6, '\0'));
      return;
    }
    std::uint32_t address = 0;
    for (int i = 4; i < 8; ++i)
      address = address << 8 | static_cast<unsigned char>(in[i]);
    // SOCKS4a: 0.0.0.x names the host after the user.
    if (address > 0 && address < 256) {
      const std::size_t from = in.find('\0', 8) + 1;
      while (in.find('\0', from) == std::string::npos) {
        if (!readSome(fd, &in)) return;
      }
      address = addressOf(in.substr(from, in.find('\0', from) - from));
    }
    const std::uint16_t port =
        static_cast<std::uint16_t>(static_cast<unsigned char>(in[2]) << 8 |
                                   static_cast<unsigned char>(in[3]));
    const int upstream = dial(address, port);
    const char reply = upstream < 0 ? '\x5b' : '\x5a';
    sendAll(fd, std::string("\x00", 1) + reply + std::string(6, '\0'));
    if (upstream < 0) return;
    relay(fd, upstream);
    close(upstream);
  }

  std::vector<std::unique_ptr<Server>> servers_;
  std::thread acceptor_;
  std::list<std::unique_ptr<Handler>> handlers_;  // the acceptor's own
  std::atomic<bool> stopping_{false};
};

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_PRETEND_PROXIES_H_

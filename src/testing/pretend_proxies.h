#ifndef PROXYSORT_TESTING_PRETEND_PROXIES_H_
#define PROXYSORT_TESTING_PRETEND_PROXIES_H_

// Proxies that the tests serve themselves on loopback addresses, one
// behaviour each, and web servers for them to reach. Each counts the
// connections it accepts. Their own connections onward come from
// kPretendSource, so that a page tells the tool (127.0.0.1) from a proxy.
// Everything stops when the object goes. Its sockets stay out of the programs
// the tests start. Each connection is served on a thread of its own, with a
// small stack, joined once it ends: what the proxies cost follows the
// connections open, not those made.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace proxysort {

enum class Behaviour {
  kHttp,            // a working HTTP proxy: forwards GET, the client's header
                    // lines but hop-by-hop ones and its credentials, with
                    // "Connection: close"; opens CONNECT tunnels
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
  kHttpVia,          // kHttp that adds "Via: 1.1 pretend" to the GETs sent
  kHttpForwardsFor,  // kHttp that adds "X-Forwarded-For: <its client>" too
  kCatchAll,         // 200 and a page of its own to every request, CONNECT too
  kInjects,          // kHttp that appends a script to the pages it forwards
  kConnectThenHttp,  // "opens" a tunnel, then answers in it with its own page
  kJudgeLines,       // a judge: the request as server variables, plain text
  kJudgeJson,        // a judge: the request as JSON, as httpbin's /get does
  kWebChanging,      // kWeb whose /ok says how many times it was asked
  kWebChunked,       // kWeb whose /ok comes in two chunks
  kWebUntilClose,    // kWeb whose /ok has no length: it ends at the close
  kTls,              // a TLS server: a ServerHello to a ClientHello, else alert
  kTlsAlert,         // a TLS server that answers a ClientHello with an alert
};

inline constexpr const char* kPretendPassword = "s3cret";

// The address every pretend proxy connects onward from.
inline constexpr const char* kPretendSource = "127.0.0.2";

// What kCatchAll and kConnectThenHttp answer with.
inline constexpr const char* kCatchAllPage = "<html>parked</html>\n";
inline constexpr const char* kOwnPage = "<html>the proxy's own page</html>\n";

// What kInjects appends to every page it forwards.
inline constexpr const char* kInjected = "<script>x()</script>";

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
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        const int fd = accept4(polled[i].fd, reinterpret_cast<sockaddr*>(&peer),
                               &size, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++owners[i]->accepted;
        const Behaviour behaviour = owners[i]->behaviour;
        // Without a thread the connection is closed unserved: the tool
        // then finds the proxy closing, and the test fails.
        if (!spawn([this, fd, behaviour, peer] {
              serve(fd, behaviour, peer);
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

  // A connection to a.b.c.d:port from kPretendSource; -1 when refused.
  // Address 0 is a name that did not resolve.
  static int dial(std::uint32_t address, std::uint16_t port) {
    if (address == 0) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is chosen at connect(), per destination: many connections
    // from one address do not run out of ports.
    const int yes = 1;
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
    const sockaddr_in source = endpoint(kPretendSource, 0);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) !=
        0) {
      close(fd);
      return -1;
    }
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

  void serve(int fd, Behaviour behaviour, const sockaddr_in& peer) {
    std::string in;
    switch (behaviour) {
      case Behaviour::kHttp:
        return serveHttp(fd, peer, {});
      case Behaviour::kHttpNoTunnel:
        return serveHttp(fd, peer, {.tunnels = false});
      case Behaviour::kHttpWantsLogin:
        return serveHttp(fd, peer, {.wantsLogin = true});
      case Behaviour::kHttpVia:
        return serveHttp(fd, peer, {.via = true});
      case Behaviour::kHttpForwardsFor:
        return serveHttp(fd, peer, {.forwardsFor = true});
      case Behaviour::kInjects:
        return serveHttp(fd, peer, {.injects = true});
      case Behaviour::kCatchAll:
        if (readHead(fd, &in)) sendAll(fd, page("200 OK", kCatchAllPage));
        return;
      case Behaviour::kConnectThenHttp:
        return serveConnectThenHttp(fd);
      case Behaviour::kJudgeLines:
      case Behaviour::kJudgeJson:
        return serveJudge(fd, peer, behaviour == Behaviour::kJudgeJson);
      case Behaviour::kWebChanging:
      case Behaviour::kWebChunked:
      case Behaviour::kWebUntilClose:
        return serveWeb(fd, behaviour);
      case Behaviour::kTls:
      case Behaviour::kTlsAlert:
        return serveTls(fd, behaviour == Behaviour::kTls);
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
            return serve(fd, Behaviour::kSocks5Password, peer);
          default:
            return;
        }
      case Behaviour::kSocks5NotHttp:
        return serve(
            fd,
            firstByte(fd) == 5 ? Behaviour::kSocks5 : Behaviour::kHttpForbids,
            peer);
      case Behaviour::kSocks5FirstOnly:
        return serveSocks5(fd, true, false);
      case Behaviour::kWeb:
        return serveWeb(fd, behaviour);
      case Behaviour::kNeverAccepts:
      case Behaviour::kNoListener:
        return;
    }
  }

  using Headers = std::vector<std::pair<std::string, std::string>>;

  // A request's head, read: its method, its target and its header lines
  // in the order sent. Lines without a colon are left out.
  struct Request {
    std::string method;
    std::string target;
    Headers headers;
  };

  static Request parseRequest(const std::string& head) {
    Request request;
    const std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t space = line.find(' ');
    request.method = line.substr(0, space);
    if (space != std::string::npos) {
      const std::size_t next = line.find(' ', space + 1);
      request.target = line.substr(space + 1, next - space - 1);
    }
    const std::size_t headEnd = head.find("\r\n\r\n");
    for (std::size_t at = lineEnd + 2; at < headEnd;) {
      const std::size_t end = head.find("\r\n", at);
      const std::string field = head.substr(at, end - at);
      at = end + 2;
      const std::size_t colon = field.find(':');
      if (colon == std::string::npos) continue;
      std::size_t from = colon + 1;
      while (from < field.size() && (field[from] == ' ' || field[from] == '\t'))
        ++from;
      std::size_t to = field.size();
      while (to > from && (field[to - 1] == ' ' || field[to - 1] == '\t')) --to;
      request.headers.emplace_back(field.substr(0, colon),
                                   field.substr(from, to - from));
    }
    return request;
  }

  static std::string lower(std::string text) {
    for (char& c : text)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  static std::string addressText(const sockaddr_in& peer) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
  }

  // A whole reply that closes after `body`.
  static std::string page(const std::string& status, const std::string& body,
                          const std::string& type = "text/html") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

  // kWeb: "ok\n" at /ok, 404 elsewhere; kWebChanging counts in its /ok;
  // kWebChunked sends its /ok in two chunks.
  void serveWeb(int fd, Behaviour behaviour) {
    std::string in;
    if (!readHead(fd, &in)) return;
    if (in.rfind("GET /ok ", 0) != 0) {
      sendAll(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    if (behaviour == Behaviour::kWebChanging) {
      const std::string body = "ok " + std::to_string(++changingPages_) + "\n";
      sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body);
    } else if (behaviour == Behaviour::kWebChunked) {
      sendAll(fd,
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
              "Connection: close\r\n\r\n1\r\no\r\n2\r\nk\n\r\n0\r\n\r\n");
    } else if (behaviour == Behaviour::kWebUntilClose) {
      sendAll(fd, "HTTP/1.0 200 OK\r\n\r\nok\n");
    } else {
      sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nok\n");
    }
  }

  // "Opens" a tunnel but answers what comes through it itself.
  void serveConnectThenHttp(int fd) {
    std::string in;
    if (!readHead(fd, &in)) return;
    if (in.rfind("CONNECT ", 0) == 0) {
      const std::string after = in.substr(in.find("\r\n\r\n") + 4);
      if (!sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n")) return;
      in.clear();
      if (after.empty() && !readSome(fd, &in)) return;
    }
    sendAll(fd, page("200 OK", kOwnPage));
  }

  static std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (byte < 0x20 || byte == 0x7f) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        out += escaped;
      } else {
        out += c;
      }
    }
    return out + "\"";
  }

  // A judge: the request seen, as server variables, one a line, or as
  // httpbin's /get puts it in JSON. 405 to anything but GET.
  void serveJudge(int fd, const sockaddr_in& peer, bool json) {
    std::string in;
    if (!readHead(fd, &in)) return;
    const Request request = parseRequest(in);
    if (request.method != "GET") {
      sendAll(fd, page("405 Method Not Allowed", ""));
      return;
    }
    if (json) {
      sendAll(fd, page("200 OK", judgeJson(request, peer), "application/json"));
      return;
    }
    std::string body =
        "REMOTE_ADDR = " + addressText(peer) + "\n" +
        "REMOTE_PORT = " + std::to_string(ntohs(peer.sin_port)) +
        "\nREQUEST_METHOD = GET\nREQUEST_URI = " + request.target + "\n";
    for (const auto& [name, value] : request.headers) {
      std::string variable = "HTTP_" + name;
      for (char& c : variable) {
        c = c == '-' ? '_'
                     : static_cast<char>(
                           std::toupper(static_cast<unsigned char>(c)));
      }
      body += variable + " = " + value + "\n";
    }
    sendAll(fd, page("200 OK", body, "text/plain"));
  }

  // Headers of one name are joined with commas, as httpbin does.
  static std::string judgeJson(const Request& request,
                               const sockaddr_in& peer) {
    Headers joined;
    std::string host;
    for (const auto& [name, value] : request.headers) {
      if (lower(name) == "host" && host.empty()) host = value;
      auto same = joined.begin();
      while (same != joined.end() && lower(same->first) != lower(name)) ++same;
      if (same == joined.end()) {
        joined.emplace_back(name, value);
      } else {
        same->second += "," + value;
      }
    }
    std::string body = "{\n  \"headers\": {";
    for (std::size_t i = 0; i < joined.size(); ++i) {
      body += std::string(i == 0 ? "" : ",") + "\n    " +
              jsonString(joined[i].first) + ": " + jsonString(joined[i].second);
    }
    const bool absolute = request.target.rfind("http://", 0) == 0;
    const std::string url =
        absolute ? request.target : "http://" + host + request.target;
    return body + "\n  },\n  \"origin\": " + jsonString(addressText(peer)) +
           ",\n  \"url\": " + jsonString(url) + "\n}\n";
  }

  // What a TLS server says to what is not a ClientHello: a fatal
  // handshake_failure alert.
  static std::string tlsAlert() {
    return std::string("\x15\x03\x03\x00\x02\x02\x28", 7);
  }

  static void put(std::string* to, std::size_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
      to->push_back(static_cast<char>(value >> (8 * i) & 0xff));
  }

  // A TLS 1.3 ServerHello in a TLS 1.2 record, echoing the session id of
  // `hello`, a ClientHello's body.
  static std::string serverHello(const std::string& hello) {
    std::random_device random;
    const auto randomBytes = [&random](std::size_t count) {
      std::string bytes;
      for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(random() & 0xff));
      return bytes;
    };
    // Type, length, version and random come before the session id.
    constexpr std::size_t kSessionAt = 4 + 2 + 32;
    std::string session;
    if (hello.size() > kSessionAt) {
      const std::size_t length = static_cast<unsigned char>(hello[kSessionAt]);
      if (length <= 32 && hello.size() >= kSessionAt + 1 + length)
        session = hello.substr(kSessionAt + 1, length);
    }
    std::string extensions("\x00\x2b\x00\x02\x03\x04", 6);     // TLS 1.3
    extensions.append("\x00\x33\x00\x24\x00\x1d\x00\x20", 8);  // x25519 share
    extensions.append(randomBytes(32));
    std::string body("\x03\x03", 2);
    body.append(randomBytes(32));
    put(&body, session.size(), 1);
    body.append(session);
    body.append("\x13\x01\x00", 3);  // TLS_AES_128_GCM_SHA256, no compression
    put(&body, extensions.size(), 2);
    body.append(extensions);
    std::string message(1, '\x02');
    put(&message, body.size(), 3);
    message.append(body);
    std::string record("\x16\x03\x03", 3);
    put(&record, message.size(), 2);
    return record + message;
  }

  // One record read: a ClientHello gets a ServerHello (or, without
  // `hello`, an alert) and the connection stays till the client closes;
  // anything else gets an alert.
  void serveTls(int fd, bool hello) {
    std::string in;
    if (!readAtLeast(fd, &in, 5)) return;
    const std::size_t length = static_cast<unsigned char>(in[3]) << 8 |
                               static_cast<unsigned char>(in[4]);
    const bool handshake = in[0] == '\x16' && in[1] == '\x03' &&
                           in[2] >= '\x01' && in[2] <= '\x03' && length >= 4 &&
                           length <= 16384;
    if (!handshake || !readAtLeast(fd, &in, 5 + length) || in[5] != '\x01' ||
        !hello) {
      sendAll(fd, tlsAlert());
      return;
    }
    if (!sendAll(fd, serverHello(in.substr(5, length)))) return;
    while (readSome(fd, &in)) {
    }
  }

  // How a forwarding proxy differs from kHttp.
  struct Forwarding {
    bool wantsLogin = false;   // only Basic "user:" kPretendPassword let in
    bool tunnels = true;       // false: 403 to every CONNECT
    bool via = false;          // adds Via to the GETs forwarded
    bool forwardsFor = false;  // adds X-Forwarded-For to them
    bool injects = false;      // appends kInjected to the pages they get
  };

  // The head of the GET for `path` sent upstream: the client's header lines
  // but for the hop-by-hop ones and its credentials, Host the target's.
  static std::string forwardedGet(const Request& request,
                                  const std::string& authority,
                                  const std::string& path) {
    std::string head =
        "GET " + path + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    for (const auto& [name, value] : request.headers) {
      const std::string key = lower(name);
      if (key == "host" || key == "proxy-authorization" ||
          key == "proxy-connection" || key == "connection" ||
          key == "keep-alive") {
        continue;
      }
      head += name + ": " + value + "\r\n";
    }
    return head + "Connection: close\r\n";
  }

  // `reply` with kInjected at the end of its body, its Content-Length,
  // where it has one, set to match.
  static std::string injected(const std::string& reply) {
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) return reply + kInjected;
    std::string head = reply.substr(0, headEnd + 2);
    const std::string body = reply.substr(headEnd + 4) + kInjected;
    const std::size_t at = lower(head).find("\r\ncontent-length:");
    if (at != std::string::npos) {
      const std::size_t end = head.find("\r\n", at + 2);
      head.replace(at + 2, end - at - 2,
                   "Content-Length: " + std::to_string(body.size()));
    }
    return head + "\r\n" + body;
  }

  // GET http://host:port/path and CONNECT host:port, hosts by address.
  void serveHttp(int fd, const sockaddr_in& peer, const Forwarding& how) {
    std::string in;
    if (!readHead(fd, &in)) return;
    // "user:s3cret" in base64.
    if (how.wantsLogin &&
        in.find("\r\nProxy-Authorization: Basic dXNlcjpzM2NyZXQ=\r\n") ==
            std::string::npos) {
      sendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
      return;
    }
    const Request request = parseRequest(in);
    const std::string& method = request.method;
    if (method == "CONNECT" && !how.tunnels) {
      sendAll(fd, "HTTP/1.1 403 Forbidden\r\n\r\n");
      return;
    }
    std::string target = request.target;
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
    // What the client sent past its head goes on as it is.
    const std::string after = in.substr(in.find("\r\n\r\n") + 4);
    if (method == "CONNECT") {
      sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
      sendAll(upstream, after);
    } else {
      std::string head = forwardedGet(request, authority, path);
      if (how.via) head += "Via: 1.1 pretend\r\n";
      if (how.forwardsFor)
        head += "X-Forwarded-For: " + addressText(peer) + "\r\n";
      sendAll(upstream, head + "\r\n" + after);
    }
    if (method != "CONNECT" && how.injects) {
      std::string reply;
      while (readSome(upstream, &reply)) {
      }
      sendAll(fd, injected(reply));
    } else {
      relay(fd, upstream);
    }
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
  std::atomic<int> changingPages_{0};  // kWebChanging's count
};

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_PRETEND_PROXIES_H_

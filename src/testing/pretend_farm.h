#ifndef PROXYSORT_TESTING_PRETEND_FARM_H_
#define PROXYSORT_TESTING_PRETEND_FARM_H_

// Thousands of silent proxies on loopback addresses, all on one event loop,
// that note when each connection reaches them and how many are open at
// once: how the tool spreads its connections is seen at the proxies, not by
// the clock of its run. Everything stops when the object goes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace proxysort {

class PretendFarm {
 public:
  using Clock = std::chrono::steady_clock;

  PretendFarm() = default;
  PretendFarm(const PretendFarm&) = delete;
  PretendFarm& operator=(const PretendFarm&) = delete;
  ~PretendFarm() { stop(); }

  // The address of proxy `i` of a farm: 127.88.0.1 and up, 250 to a third
  // field.
  static std::string address(int i) {
    return "127.88." + std::to_string(i / 250) + "." +
           std::to_string(i % 250 + 1);
  }

  // Raises this process's open-file limit to its hard one; false when that
  // is still fewer than `files`.
  static bool roomFor(int files) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    return limit.rlim_cur == RLIM_INFINITY ||
           limit.rlim_cur >= static_cast<rlim_t>(files);
  }

  // Listens on address(i):port for i from 0 to count - 1 and starts
  // serving them; false, with nothing served, when an address could not be
  // had. Call once.
  bool start(int count, std::uint16_t port) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) return false;
    for (int i = 0; i < count; ++i) {
      const int fd =
          socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      const int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      inet_pton(AF_INET, address(i).c_str(), &a.sin_addr);
      listeners_.push_back(fd);
      if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
          listen(fd, 64) != 0 || !watch(fd, kListener)) {
        stop();
        return false;
      }
    }
    loop_ = std::thread([this] { serve(); });
    return true;
  }

  // Stops serving and closes every socket; the counts stay.
  void stop() {
    stopping_ = true;
    if (loop_.joinable()) loop_.join();
    for (const int fd : listeners_) {
      if (fd >= 0) close(fd);
    }
    listeners_.clear();
    for (const int fd : open_) close(fd);
    open_.clear();
    if (epoll_ >= 0) close(epoll_);
    epoll_ = -1;
  }

  // After stop(): the connections made, the most open at once, the most
  // in a burst (that reached the farm with no `pause` between them), and
  // those within `window` of the first.
  int connections() const { return static_cast<int>(starts_.size()); }
  int mostOpen() const { return mostOpen_; }
  int mostStartsInABurst(Clock::duration pause) const {
    int most = 0;
    for (std::size_t first = 0, i = 1; i <= starts_.size(); ++i) {
      if (i < starts_.size() && starts_[i] - starts_[i - 1] < pause) continue;
      most = std::max(most, static_cast<int>(i - first));
      first = i;
    }
    return most;
  }
  // When each burst began: a start after a pause of at least `pause`
  // begins one.
  std::vector<Clock::time_point> burstStarts(Clock::duration pause) const {
    std::vector<Clock::time_point> bursts;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      if (i == 0 || starts_[i] - starts_[i - 1] >= pause) {
        bursts.push_back(starts_[i]);
      }
    }
    return bursts;
  }
  int startsWithinOfTheFirst(Clock::duration window) const {
    if (starts_.empty()) return 0;
    return static_cast<int>(std::count_if(
        starts_.begin(), starts_.end(),
        [&](Clock::time_point t) { return t - starts_.front() < window; }));
  }

 private:
  // Listeners are told from connections by the event's data.
  static constexpr std::uint64_t kListener = std::uint64_t{1} << 32;

  bool watch(int fd, std::uint64_t tag) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = tag | static_cast<std::uint32_t>(fd);
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
  }

  // Connections that ended are counted out before new ones are counted
  // in: the tool frees a proxy's place before it starts the next one.
  void serve() {
    std::vector<epoll_event> events(1024);
    while (!stopping_) {
      const int ready = epoll_wait(epoll_, events.data(),
                                   static_cast<int>(events.size()), 50);
      for (int i = 0; i < ready; ++i) {
        if ((events[i].data.u64 & kListener) == 0) {
          ended(static_cast<int>(events[i].data.u64));
        }
      }
      for (int i = 0; i < ready; ++i) {
        if ((events[i].data.u64 & kListener) != 0) {
          acceptAll(static_cast<int>(events[i].data.u64 & 0xffffffff));
        }
      }
    }
  }

  void acceptAll(int listener) {
    for (;;) {
      const int fd =
          accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      starts_.push_back(Clock::now());
      if (!watch(fd, 0)) {
        close(fd);
        continue;
      }
      open_.push_back(fd);
      mostOpen_ = std::max(mostOpen_, static_cast<int>(open_.size()));
    }
  }

  // Reads what came, never replies; closes at the stream's end or a reset.
  void ended(int fd) {
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0 || (got < 0 && errno == EAGAIN)) return;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    *std::find(open_.begin(), open_.end(), fd) = open_.back();
    open_.pop_back();
  }

  int epoll_ = -1;
  std::vector<int> listeners_;
  std::vector<int> open_;  // the connections open, in no order
  std::vector<Clock::time_point> starts_;
  int mostOpen_ = 0;
  std::thread loop_;
  std::atomic<bool> stopping_{false};
};

}  // namespace proxysort

#endif  // PROXYSORT_TESTING_PRETEND_FARM_H_

#include "check/socket_checker.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "check/probe.h"

// Standalone Asio, its deprecated names left out; errors come back as codes.
#include <asio.hpp>

namespace proxysort {

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr auto kReportEvery = std::chrono::milliseconds(250);

// Connections are started at most kStartsPerPace every kPace (20,000 a
// second): a burst of a whole -j at once would overflow the queues between
// here and the proxies (a network device's queue holds 1,000 packets by
// default) and the kernel would send the lost starts again a second later,
// as if the proxies were slow. bench/README has the measurements.
constexpr int kStartsPerPace = 1000;
constexpr auto kPace = std::chrono::milliseconds(50);

// Where a socket could not be had because the system has none to spare:
// the proxy is tried later, with fewer at once.
bool outOfSockets(const asio::error_code& error) {
  return error == asio::error::no_descriptors ||
         error == asio::error::no_buffer_space ||
         error == std::errc::too_many_files_open_in_system ||
         error == std::errc::not_enough_memory;
}

// The kinds tried in turn: the first whose reply is of its kind decides.
// HTTP first: a SOCKS server closes at once on a first byte that is not its
// version, while an HTTP server given SOCKS bytes waits for a line's end.
// SOCKS5 before SOCKS4, for a server that speaks both is better used so.
std::vector<CheckKind> kindsInTurn(const CheckRules& rules) {
  if (!rules.anyKind) return {rules.kind};
  return {CheckKind::kHttp, CheckKind::kSocks5, CheckKind::kSocks4};
}

std::vector<ProbeScript> scriptsOf(const CheckRules& rules,
                                   const std::vector<CheckKind>& kinds) {
  std::vector<ProbeScript> scripts;
  for (const CheckKind kind : kinds) scripts.emplace_back(rules, kind);
  return scripts;
}

// One proxy being tried. Handlers carry the round they were started in: a
// slot is used again for the next proxy while the old round's cancelled
// handlers are still to run, and those must not touch the new one.
struct Slot {
  explicit Slot(asio::io_context& io) : socket(io), timer(io) {}

  tcp::socket socket;
  asio::steady_timer timer;
  std::optional<Probe> probe;
  std::array<char, 512> buffer;
  std::size_t target = 0;
  std::size_t turn = 0;  // the kind being tried: an index of the kinds in turn
  Clock::time_point started;   // this connection's
  Clock::time_point deadline;  // the proxy's, all its connections told
  unsigned round = 0;
  bool busy = false;
};

class Session {
 public:
  Session(const CheckRules& rules, std::span<const ProxyTarget> targets,
          std::span<ProxyResult> results, int atOnce,
          const SocketChecker::Report& report)
      : rules_(rules),
        kinds_(kindsInTurn(rules)),
        scripts_(scriptsOf(rules, kinds_)),
        targets_(targets),
        results_(results),
        limit_(atOnce),
        report_(report),
        ticker_(io_),
        pacer_(io_) {
    for (int i = 0; i < atOnce; ++i)
      slots_.push_back(std::make_unique<Slot>(io_));
    for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot) {
      free_.push_back(slot->get());
    }
  }

  // Tries every target; false, with `failure` set, when no socket at all
  // could be had.
  bool run(asio::error_code* failure) {
    started_ = Clock::now();
    startWaiting();
    if (report_) tick();
    io_.run();
    if (report_) {
      CheckProgress last = progress();
      last.done = true;
      report_(last);
    }
    *failure = failure_;
    return !failure_;
  }

 private:
  CheckProgress progress() const {
    return {tried_, static_cast<int>(targets_.size()), answered_,
            Clock::now() - started_, false};
  }

  void tick() {
    if (tried_ == static_cast<int>(targets_.size()) || failure_) return;
    report_(progress());
    ticker_.expires_after(kReportEvery);
    ticker_.async_wait([this](const asio::error_code& error) {
      if (!error) tick();
    });
  }

  // Starts proxies in free slots while any are left and may start. The
  // free slots are a stack: a finished proxy's slot is found at once,
  // whatever the number of slots.
  void startWaiting() {
    while (!free_.empty() && startNext(*free_.back())) free_.pop_back();
  }

  // Starts the next proxy waiting in `slot`; false when none is left or
  // none may start now.
  bool startNext(Slot& slot) {
    if (waiting_.empty() && next_ == targets_.size()) return false;
    if (active_ >= limit_) return false;
    if (startsLeft_ == 0) {
      paceOn();
      return false;
    }
    --startsLeft_;
    const std::size_t target = takeWaiting();
    asio::error_code error;
    slot.socket.open(tcp::v4(), error);
    if (error) {
      giveBack(target, error);
      return false;
    }
    ++active_;
    slot.busy = true;
    slot.target = target;
    slot.turn = 0;
    slot.deadline = Clock::now() + rules_.timeout;
    connect(slot);
    return true;
  }

  // Connects the slot's open socket to its proxy, to try it in its turn's
  // kind.
  void connect(Slot& slot) {
    const unsigned round = ++slot.round;
    slot.probe.emplace(scripts_[slot.turn]);
    slot.started = Clock::now();
    slot.timer.expires_at(slot.deadline);
    slot.timer.async_wait([this, &slot, round](const asio::error_code& e) {
      if (!e && slot.round == round) finish(slot, Verdict::kTimedOut);
    });
    const ProxyTarget& target = targets_[slot.target];
    const tcp::endpoint proxy(asio::ip::address_v4(target.address),
                              target.port);
    slot.socket.async_connect(
        proxy, [this, &slot, round](const asio::error_code& e) {
          if (slot.round != round || !slot.busy) return;
          // Refused: no other kind fares better.
          if (e) return finish(slot, Verdict::kRefused);
          send(slot, round, scripts_[slot.turn].opening());
        });
  }

  // The proxy closed, or replied in another protocol: it is tried in the
  // next kind, on a new connection, within the time it has left. These
  // starts follow replies, so they come no faster than the paced ones did.
  void wrong(Slot& slot) {
    if (slot.turn + 1 == scripts_.size() || slot.probe->spokeItsKind()) {
      return finish(slot, Verdict::kWrong);
    }
    ++slot.round;
    closeSocket(slot);
    asio::error_code error;
    slot.socket.open(tcp::v4(), error);
    if (error) {
      release(slot);
      giveBack(slot.target, error);
      return startWaiting();
    }
    ++slot.turn;
    connect(slot);
  }

  // The next kPace lets more connections start, in the free slots.
  void paceOn() {
    if (pacing_) return;
    pacing_ = true;
    pacer_.expires_after(kPace);
    pacer_.async_wait([this](const asio::error_code& error) {
      pacing_ = false;
      if (error || failure_) return;
      startsLeft_ = kStartsPerPace;
      startWaiting();
    });
  }

  std::size_t takeWaiting() {
    if (waiting_.empty()) return next_++;
    const std::size_t target = waiting_.front();
    waiting_.pop_front();
    return target;
  }

  // The system had no socket for `target`: it waits for a slot to free, and
  // as many as are busy now is as many as there will be from now on.
  void giveBack(std::size_t target, const asio::error_code& error) {
    waiting_.push_front(target);
    if (!outOfSockets(error) || active_ == 0) {
      if (!failure_) failure_ = error;
      io_.stop();
      return;
    }
    limit_ = active_;
  }

  void send(Slot& slot, unsigned round, std::string_view bytes) {
    asio::async_write(
        slot.socket, asio::buffer(bytes.data(), bytes.size()),
        [this, &slot, round](const asio::error_code& e, std::size_t) {
          if (slot.round != round || !slot.busy) return;
          if (e) return wrong(slot);
        });
    receive(slot, round);
  }

  void receive(Slot& slot, unsigned round) {
    slot.socket.async_read_some(
        asio::buffer(slot.buffer),
        [this, &slot, round](const asio::error_code& e, std::size_t size) {
          if (slot.round != round || !slot.busy) return;
          // Closed, reset: it is there, and not a proxy of this kind.
          if (e) return wrong(slot);
          std::string_view next;
          switch (slot.probe->receive({slot.buffer.data(), size}, &next)) {
            case Probe::Step::kAnswered:
              return finish(slot, Verdict::kAnswered);
            case Probe::Step::kWrong:
              return wrong(slot);
            case Probe::Step::kPassword:
              return finish(slot, Verdict::kPassword);
            case Probe::Step::kMore:
              if (next.empty()) return receive(slot, round);
              return send(slot, round, next);
          }
        });
  }

  void finish(Slot& slot, Verdict verdict) {
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::now() - slot.started);
    // Whole milliseconds, never above the time allowed.
    const auto ms = std::min(took, rules_.timeout).count();
    results_[slot.target] = {verdict, static_cast<std::uint32_t>(ms),
                             kinds_[slot.turn]};
    ++tried_;
    answered_ += verdict == Verdict::kAnswered;
    release(slot);
    // A slot freed may start one proxy, and others idle for want of sockets.
    startWaiting();
    if (tried_ == static_cast<int>(targets_.size())) ticker_.cancel();
  }

  // The slot is free for the next proxy.
  void release(Slot& slot) {
    slot.busy = false;
    ++slot.round;
    slot.timer.cancel();
    closeSocket(slot);
    --active_;
    free_.push_back(&slot);
  }

  // Reset rather than close politely: no socket waits out TIME_WAIT, so a
  // long list does not use up the ports there are to connect from.
  static void closeSocket(Slot& slot) {
    asio::error_code ignored;
    slot.socket.set_option(asio::socket_base::linger(true, 0), ignored);
    slot.socket.close(ignored);
  }

  asio::io_context io_{1};
  const CheckRules& rules_;
  const std::vector<CheckKind> kinds_;      // in turn; one unless any kind
  const std::vector<ProbeScript> scripts_;  // for kinds_, in their order
  std::span<const ProxyTarget> targets_;
  std::span<ProxyResult> results_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<Slot*> free_;          // the slots with no proxy, to use next
  std::deque<std::size_t> waiting_;  // given back for want of sockets
  std::size_t next_ = 0;             // the first never started
  int active_ = 0;
  int limit_;
  int tried_ = 0;
  int answered_ = 0;
  Clock::time_point started_;
  const SocketChecker::Report& report_;
  asio::steady_timer ticker_;
  asio::steady_timer pacer_;
  int startsLeft_ = kStartsPerPace;  // in this pace
  bool pacing_ = false;
  asio::error_code failure_;
};

}  // namespace

bool SocketChecker::check(std::span<const ProxyTarget> targets,
                          std::span<ProxyResult> results) {
  if (targets.empty()) return true;
  // Room for the run's own files besides the sockets.
  constexpr int kOwnFiles = 16;
  const int room = std::max(1, openFiles_ - kOwnFiles);
  const int atOnce = static_cast<int>(std::min<std::size_t>(
      targets.size(), static_cast<std::size_t>(std::min(rules_.jobs, room))));
  asio::error_code failure;
  try {
    Session session(rules_, targets, results, atOnce, report_);
    if (session.run(&failure)) return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::system_error& error) {
    failure = error.code();
  }
  status_ = Status::failure("trying the proxies", failure.message());
  return false;
}

}  // namespace proxysort

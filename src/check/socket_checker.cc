#include "check/socket_checker.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "check/direct_fetch.h"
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

std::vector<ProbeScript> scriptsOf(const CheckRules& rules) {
  std::vector<ProbeScript> scripts;
  for (const CheckKind kind : rules.kinds) scripts.emplace_back(rules, kind);
  return scripts;
}

// What became of one connection, in one kind.
enum class Outcome {
  kWaiting,  // not started yet
  kRunning,
  kAnswered,  // the three that show the kind: the first of them decides
  kPassword,
  kRefusedInKind,  // a no in its own kind
  kOtherPage,      // a page, or a tunnel, other than the one asked for
  kWrong,          // closed, or spoke another protocol
  kTimedOut,
  kRefused,      // the connection was refused
  kUnreachable,  // no route to the proxy from here
  kNotTried,     // the first connection never got through
};

bool showsTheKind(Outcome outcome) {
  return outcome == Outcome::kAnswered || outcome == Outcome::kPassword ||
         outcome == Outcome::kRefusedInKind || outcome == Outcome::kOtherPage;
}

// One connection to a proxy, to try it in one kind. Handlers carry the
// round they were started in: a connection is used again while the old
// round's cancelled handlers are still to run, and those must not touch it.
struct Link {
  explicit Link(asio::io_context& io) : socket(io), timer(io) {}

  tcp::socket socket;
  asio::steady_timer timer;
  std::optional<Probe> probe;
  std::array<char, 512> buffer;
  Clock::time_point started;
  Outcome outcome = Outcome::kWaiting;
  std::uint32_t ms = 0;  // the connection's time, once it ended
  unsigned round = 0;
  bool connected = false;
  bool awaitsSocket = false;  // the system had none: one of the proxy's next
};

// One proxy being tried: a connection for each kind, the first made alone
// (a refused or silent address costs one), the others once it connects.
struct Slot {
  Slot(asio::io_context& io, std::size_t kinds) {
    for (std::size_t k = 0; k < kinds; ++k) links.emplace_back(io);
  }

  std::deque<Link> links;  // by kind, in the order of CheckRules::kinds
  std::size_t target = 0;
  unsigned generation = 0;  // which proxy: follow-ups of an old one are void
  bool busy = false;
};

// A connection that waits for the pace to start.
struct FollowUp {
  Slot* slot;
  unsigned generation;
  std::size_t link;
};

// Whether `result` keeps its proxy: answered, and hidden as well as asked.
// --first counts these, not proxies the list then leaves out.
bool kept(const ProxyResult& result, const CheckRules& rules) {
  return result.verdict == Verdict::kAnswered &&
         result.anonymity >= rules.atLeast;
}

class Session {
 public:
  Session(const CheckRules& rules, std::span<const ProxyTarget> targets,
          std::span<ProxyResult> results, int atOnce,
          const SocketChecker::Report& report)
      : rules_(rules),
        scripts_(scriptsOf(rules)),
        targets_(targets),
        results_(results),
        limit_(atOnce),
        report_(report),
        ticker_(io_),
        pacer_(io_) {
    for (int i = 0; i < atOnce; ++i) {
      slots_.push_back(std::make_unique<Slot>(io_, scripts_.size()));
    }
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

  // Every connection start counts toward the pace, a follow-up one too;
  // false, the pace set to renew, when none may start now.
  bool mayStart() {
    if (startsLeft_ > 0) {
      --startsLeft_;
      return true;
    }
    paceOn();
    return false;
  }

  // Starts proxies in free slots while any are left and may start. The
  // free slots are a stack: a finished proxy's slot is found at once,
  // whatever the number of slots. Follow-up connections of proxies already
  // being tried go first: their first connection's time is running.
  void startWaiting() {
    while (!followUps_.empty() && startsLeft_ > 0) {
      const FollowUp next = followUps_.front();
      followUps_.pop_front();
      if (next.slot->busy && next.slot->generation == next.generation) {
        --startsLeft_;
        startLink(*next.slot, next.link);
      }
    }
    if (!followUps_.empty()) return paceOn();
    while (!free_.empty() && startNext(*free_.back())) free_.pop_back();
  }

  // Starts the next proxy waiting in `slot`; false when none is left or
  // none may start now.
  bool startNext(Slot& slot) {
    if (waiting_.empty() && next_ == targets_.size()) return false;
    if (active_ >= limit_ || !mayStart()) return false;
    const std::size_t target = takeWaiting();
    Link& first = slot.links.front();
    asio::error_code error;
    first.socket.open(tcp::v4(), error);
    if (error) {
      giveBack(target, error);
      return false;
    }
    ++active_;
    slot.busy = true;
    slot.target = target;
    for (Link& link : slot.links) link.outcome = Outcome::kWaiting;
    connect(slot, 0);
    return true;
  }

  // Opens a follow-up connection and starts it; where the system has no
  // socket to spare, the proxy waits to be tried again, whole.
  void startLink(Slot& slot, std::size_t k) {
    asio::error_code error;
    slot.links[k].socket.open(tcp::v4(), error);
    if (!error) return connect(slot, k);
    if (outOfSockets(error) && running(slot)) {
      // The proxy holds a socket already: the link waits for it to free,
      // and no more proxies are tried at once than now.
      slot.links[k].awaitsSocket = true;
      limit_ = active_;
      return;
    }
    const std::size_t target = slot.target;
    release(slot);
    giveBack(target, error);
  }

  static bool running(const Slot& slot) {
    return std::any_of(slot.links.begin(), slot.links.end(), [](const Link& l) {
      return l.outcome == Outcome::kRunning;
    });
  }

  // A connection of the proxy in `slot` ended and freed its socket: a link
  // that waits for one starts, as the pace allows.
  void startAwaiting(Slot& slot) {
    for (std::size_t k = 1; k < slot.links.size(); ++k) {
      Link& link = slot.links[k];
      if (!link.awaitsSocket) continue;
      link.awaitsSocket = false;
      if (!followUps_.empty() || !mayStart()) {
        followUps_.push_back({&slot, slot.generation, k});
      } else {
        startLink(slot, k);
      }
      return;
    }
  }

  // Connects the link's open socket to its proxy, to try it in its kind,
  // with the whole time allowed from now.
  void connect(Slot& slot, std::size_t k) {
    Link& link = slot.links[k];
    const unsigned round = ++link.round;
    link.outcome = Outcome::kRunning;
    link.connected = false;
    link.awaitsSocket = false;
    link.probe.emplace(scripts_[k]);
    link.started = Clock::now();
    link.timer.expires_at(link.started + rules_.timeout);
    link.timer.async_wait([this, &slot, k, round](const asio::error_code& e) {
      if (!e && slot.links[k].round == round) {
        end(slot, k, Outcome::kTimedOut);
      }
    });
    const ProxyTarget& target = targets_[slot.target];
    const tcp::endpoint proxy(asio::ip::address_v4(target.address),
                              target.port);
    link.socket.async_connect(
        proxy, [this, &slot, k, round](const asio::error_code& e) {
          if (slot.links[k].round != round) return;
          if (e == asio::error::network_unreachable) {
            return end(slot, k, Outcome::kUnreachable);
          }
          if (e) return end(slot, k, Outcome::kRefused);
          slot.links[k].connected = true;
          if (k == 0) followUp(slot);
          // No socket for a follow-up: the proxy was given back.
          if (slot.links[k].round != round) return;
          send(slot, k, round, scripts_[k].opening());
        });
  }

  // The proxy took its first connection: every other kind gets its own,
  // as the pace allows.
  void followUp(Slot& slot) {
    for (std::size_t k = 1; k < slot.links.size(); ++k) {
      if (!followUps_.empty() || !mayStart()) {
        followUps_.push_back({&slot, slot.generation, k});
        continue;
      }
      startLink(slot, k);
      if (!slot.busy) return;
    }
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

  void send(Slot& slot, std::size_t k, unsigned round, std::string_view bytes) {
    asio::async_write(
        slot.links[k].socket, asio::buffer(bytes.data(), bytes.size()),
        [this, &slot, k, round](const asio::error_code& e, std::size_t) {
          if (slot.links[k].round != round) return;
          if (e) return end(slot, k, Outcome::kWrong);
        });
    receive(slot, k, round);
  }

  void receive(Slot& slot, std::size_t k, unsigned round) {
    Link& link = slot.links[k];
    link.socket.async_read_some(
        asio::buffer(link.buffer),
        [this, &slot, k, round](const asio::error_code& e, std::size_t size) {
          Link& link = slot.links[k];
          if (link.round != round) return;
          std::string_view next;
          Probe::Step step = Probe::Step::kWrong;
          // Closed: the end of a page that runs until then, or else, as a
          // reset, a sign that it is there and not a proxy of this kind.
          if (e == asio::error::eof) {
            step = link.probe->closed();
          } else if (!e) {
            step = link.probe->receive({link.buffer.data(), size}, &next);
          }
          if (e &&
              (step == Probe::Step::kWrong || step == Probe::Step::kMore)) {
            return end(slot, k, Outcome::kWrong);
          }
          switch (step) {
            case Probe::Step::kAnswered:
              return end(slot, k, Outcome::kAnswered);
            case Probe::Step::kWrong:
              return end(slot, k,
                         link.probe->spokeItsKind() ? Outcome::kRefusedInKind
                                                    : Outcome::kWrong);
            case Probe::Step::kPassword:
              return end(slot, k, Outcome::kPassword);
            case Probe::Step::kOtherPage:
              return end(slot, k, Outcome::kOtherPage);
            case Probe::Step::kMore:
              if (next.empty()) return receive(slot, k, round);
              return send(slot, k, round, next);
          }
        });
  }

  // One connection has its outcome; the proxy's verdict may follow.
  void end(Slot& slot, std::size_t k, Outcome outcome) {
    Link& link = slot.links[k];
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::now() - link.started);
    // Whole milliseconds, never above the time allowed.
    link.ms =
        static_cast<std::uint32_t>(std::min(took, rules_.timeout).count());
    link.outcome = outcome;
    closeLink(link);
    // A first connection that never got through leaves nothing to try.
    if (k == 0 && !link.connected) {
      for (std::size_t j = 1; j < slot.links.size(); ++j) {
        slot.links[j].outcome = Outcome::kNotTried;
      }
    }
    const unsigned generation = slot.generation;
    decide(slot);
    if (slot.busy && slot.generation == generation) startAwaiting(slot);
  }

  // The proxy's verdict, once known: the first kind, in order, that
  // answered keeps it, once every kind before it has ended without an
  // answer (a kind that asked for a password or said no does not stop a
  // later one from answering). Where none answered, the first that showed
  // its kind decides; where none did, a connection that was answered
  // wrongly outweighs a timeout, and that a refusal.
  void decide(Slot& slot) {
    for (std::size_t k = 0; k < slot.links.size(); ++k) {
      const Outcome outcome = slot.links[k].outcome;
      if (outcome == Outcome::kWaiting || outcome == Outcome::kRunning) return;
      if (outcome == Outcome::kAnswered) return finish(slot, k);
    }
    for (std::size_t k = 0; k < slot.links.size(); ++k) {
      if (showsTheKind(slot.links[k].outcome)) return finish(slot, k);
    }
    std::size_t worst = 0;
    for (std::size_t k = 1; k < slot.links.size(); ++k) {
      if (rank(slot.links[k].outcome) < rank(slot.links[worst].outcome)) {
        worst = k;
      }
    }
    finish(slot, worst);
  }

  static int rank(Outcome outcome) {
    switch (outcome) {
      case Outcome::kWrong:
        return 0;
      case Outcome::kTimedOut:
        return 1;
      default:
        return outcome == Outcome::kNotTried ? 3 : 2;
    }
  }

  static Verdict verdictOf(Outcome outcome) {
    switch (outcome) {
      case Outcome::kAnswered:
        return Verdict::kAnswered;
      case Outcome::kPassword:
        return Verdict::kPassword;
      case Outcome::kTimedOut:
        return Verdict::kTimedOut;
      case Outcome::kRefused:
        return Verdict::kRefused;
      case Outcome::kUnreachable:
        return Verdict::kUnreachable;
      case Outcome::kOtherPage:
        return Verdict::kOtherPage;
      default:
        return Verdict::kWrong;
    }
  }

  // The proxy's verdict is the outcome of its connection in kind `k`.
  void finish(Slot& slot, std::size_t k) {
    const Link& link = slot.links[k];
    const Verdict verdict = verdictOf(link.outcome);
    results_[slot.target] = {
        verdict, link.ms, rules_.kinds[k],
        link.probe ? link.probe->anonymity() : Anonymity::kUnjudged};
    ++tried_;
    answered_ += verdict == Verdict::kAnswered;
    kept_ += kept(results_[slot.target], rules_);
    release(slot);
    if (rules_.first > 0 && kept_ == rules_.first) return stop();
    // A slot freed may start one proxy, and others idle for want of sockets.
    startWaiting();
    if (tried_ == static_cast<int>(targets_.size())) ticker_.cancel();
  }

  // Enough have answered: the connections in flight are closed at once and
  // the proxies not yet judged stay untried.
  void stop() {
    for (const auto& slot : slots_) {
      if (slot->busy) release(*slot);
    }
    io_.stop();
  }

  // The slot is free for the next proxy.
  void release(Slot& slot) {
    slot.busy = false;
    ++slot.generation;
    for (Link& link : slot.links) {
      closeLink(link);
      link.awaitsSocket = false;
    }
    --active_;
    free_.push_back(&slot);
  }

  // Reset rather than close politely: no socket waits out TIME_WAIT, so a
  // long list does not use up the ports there are to connect from.
  static void closeLink(Link& link) {
    ++link.round;
    link.timer.cancel();
    if (!link.socket.is_open()) return;
    asio::error_code ignored;
    link.socket.set_option(asio::socket_base::linger(true, 0), ignored);
    link.socket.close(ignored);
  }

  asio::io_context io_{1};
  const CheckRules& rules_;
  const std::vector<ProbeScript> scripts_;  // for rules_.kinds, in order
  std::span<const ProxyTarget> targets_;
  std::span<ProxyResult> results_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<Slot*> free_;          // the slots with no proxy, to use next
  std::deque<std::size_t> waiting_;  // given back for want of sockets
  std::deque<FollowUp> followUps_;   // connections waiting for the pace
  std::size_t next_ = 0;             // the first never started
  int active_ = 0;
  int limit_;
  int tried_ = 0;
  int answered_ = 0;
  int kept_ = 0;  // answered and hidden enough: what --first counts
  Clock::time_point started_;
  const SocketChecker::Report& report_;
  asio::steady_timer ticker_;
  asio::steady_timer pacer_;
  int startsLeft_ = kStartsPerPace;  // in this pace
  bool pacing_ = false;
  asio::error_code failure_;
};

}  // namespace

// Where no proxy at all could be reached for want of a route from here, the
// trying says nothing of the proxies: it failed.
bool SocketChecker::reachedAny(std::span<const ProxyResult> results) {
  for (const ProxyResult& result : results) {
    if (result.verdict != Verdict::kUnreachable &&
        result.verdict != Verdict::kNotTried) {
      return true;
    }
  }
  status_ = Status::failure(
      "trying the proxies",
      asio::error_code(asio::error::network_unreachable).message());
  return false;
}

namespace {

// The rules for proxies whose entries name `way`.
CheckRules rulesFor(const CheckRules& rules, const TryWay* way) {
  CheckRules own = rules;
  if (way == nullptr) return own;
  if (!rules.kindGiven) own.kinds = {way->kind.value_or(CheckKind::kHttp)};
  own.user = way->user;
  own.password = way->password;
  return own;
}

}  // namespace

// Proxies whose entries name a kind or credentials are tried a batch for
// each way, one batch after the other.
bool SocketChecker::check(std::span<const ProxyTarget> targets,
                          std::span<ProxyResult> results) {
  if (targets.empty()) return true;
  // Only once there is a proxy to try is the page fetched.
  if (!pageKnown_) {
    status_ = fetchPageRule(tryPrivate_, &rules_);
    if (!status_.ok()) return false;
    pageKnown_ = true;
  }
  std::map<const TryWay*, std::vector<std::size_t>> batches;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    batches[targets[i].way].push_back(i);
  }
  if (batches.size() == 1) {
    return checkBatch(rulesFor(rules_, targets[0].way), targets, results) &&
           reachedAny(results);
  }
  int answered = 0;  // kept in the batches before: --first counts them all
  for (const auto& [way, members] : batches) {
    CheckRules rules = rulesFor(rules_, way);
    if (rules_.first > 0) {
      if (answered >= rules_.first) break;
      rules.first = rules_.first - answered;
    }
    std::vector<ProxyTarget> some;
    std::vector<ProxyResult> theirs(members.size(),
                                    ProxyResult{Verdict::kNotTried, 0});
    for (const std::size_t i : members) some.push_back(targets[i]);
    if (!checkBatch(rules, some, theirs)) return false;
    for (std::size_t k = 0; k < members.size(); ++k) {
      results[members[k]] = theirs[k];
      answered += kept(theirs[k], rules_);
    }
  }
  return reachedAny(results);
}

bool SocketChecker::checkBatch(const CheckRules& rules,
                               std::span<const ProxyTarget> targets,
                               std::span<ProxyResult> results) {
  if (targets.empty()) return true;
  // Room for the run's own files besides the sockets, a socket for each
  // kind a proxy is tried in.
  constexpr int kOwnFiles = 16;
  const int kinds = static_cast<int>(rules.kinds.size());
  const int room = std::max(1, (openFiles_ - kOwnFiles) / kinds);
  const int atOnce = static_cast<int>(std::min<std::size_t>(
      targets.size(), static_cast<std::size_t>(std::min(rules.jobs, room))));
  asio::error_code failure;
  try {
    Session session(rules, targets, results, atOnce, report_);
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

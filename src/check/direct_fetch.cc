#include "check/direct_fetch.h"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Standalone Asio, its deprecated names left out; errors come back as codes.
#include <asio.hpp>

#include "check/probe.h"

namespace proxysort {

namespace {

using asio::ip::tcp;

// The addresses of `url`'s host that may be fetched from; a failure where
// none is left.
Status allowedEndpoints(const CheckUrl& url, bool tryPrivate,
                        const std::vector<tcp::endpoint>& found,
                        std::vector<tcp::endpoint>* allowed) {
  bool anyV4 = false;
  bool anyPrivate = false;
  for (const tcp::endpoint& endpoint : found) {
    if (!endpoint.address().is_v4()) continue;
    anyV4 = true;
    const AddressScope scope = scopeOf(endpoint.address().to_v4().to_uint());
    anyPrivate |= scope == AddressScope::kPrivate;
    if (scope == AddressScope::kPublic ||
        (scope == AddressScope::kPrivate && tryPrivate)) {
      allowed->push_back(endpoint);
    }
  }
  if (!allowed->empty()) return {};
  return Status::failure(
      url.host, !anyV4 ? "no IPv4 address"
                : anyPrivate
                    ? "its addresses are private; --private allows them"
                    : "its addresses are where no host can be");
}

// A name looked up on a thread of its own: the system's resolver takes no
// deadline, and a name server that never answers must cost no more than
// the time allowed. A lookup still running then is left to end alone.
struct Lookup {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  asio::error_code error;
  std::vector<tcp::endpoint> found;
};

// The IPv4 addresses of `url`'s host, looked up by the system's resolver
// by `deadline`; an address as given.
Status lookUp(const CheckUrl& url,
              std::chrono::steady_clock::time_point deadline,
              std::vector<tcp::endpoint>* found) {
  if (url.isAddress) {
    found->emplace_back(asio::ip::address_v4(url.address), url.port);
    return {};
  }
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host = url.host, port = std::to_string(url.port)] {
    asio::error_code error;
    std::vector<tcp::endpoint> found;
    // Nothing may leave a thread: what fails here is the lookup's failure.
    try {
      asio::io_context io(1);
      tcp::resolver resolver(io);
      for (const auto& entry : resolver.resolve(tcp::v4(), host, port, error)) {
        found.push_back(entry.endpoint());
      }
    } catch (const std::system_error& e) {
      error = e.code();
    } catch (const std::bad_alloc&) {
      error = std::make_error_code(std::errc::not_enough_memory);
    }
    const std::lock_guard<std::mutex> hold(lookup->mutex);
    lookup->error = error;
    lookup->found = std::move(found);
    lookup->done = true;
    lookup->ended.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(lookup->mutex);
  if (!lookup->ended.wait_until(hold, deadline, [&] { return lookup->done; })) {
    return Status::failure(url.host, "no address within the timeout (-t)");
  }
  if (lookup->error) return Status::failure(url.host, lookup->error.message());
  *found = std::move(lookup->found);
  return {};
}

// One fetch: connect, send, read, each step started by the one before,
// all on `io`.
class Fetch {
 public:
  Fetch(asio::io_context& io, std::vector<tcp::endpoint> to,
        std::string_view request, DirectReply* into)
      : request_(request), into_(into), socket_(io), to_(std::move(to)) {}

  void start() {
    // Opened first, so that a want of sockets is told as such.
    asio::error_code error;
    socket_.open(tcp::v4(), error);
    if (error) return fail(Status::failure(error.message()));
    connect();
  }

  bool done() const { return done_; }
  const Status& status() const { return status_; }

 private:
  void connect() {
    asio::async_connect(
        socket_, to_, [this](const asio::error_code& e, const tcp::endpoint&) {
          if (e) return fail(Status::failure(e.message()));
          send();
        });
  }

  void send() {
    asio::async_write(socket_, asio::buffer(request_.data(), request_.size()),
                      [this](const asio::error_code& e, std::size_t) {
                        if (e) return fail(Status::failure(e.message()));
                      });
    receive();
  }

  void receive() {
    socket_.async_read_some(
        asio::buffer(buffer_),
        [this](const asio::error_code& e, std::size_t n) {
          HttpReply& reply = into_->reply;
          if (e && e != asio::error::eof) {
            return fail(Status::failure(e.message()));
          }
          got_ += e ? 0 : n;
          into_->state = e ? reply.finish()
                           : reply.feed(std::string_view(buffer_.data(), n));
          if (into_->state == HttpReply::State::kMore) return receive();
          if (into_->state != HttpReply::State::kBad) return finish();
          // Its close cut a reply short, or sent none; else the bytes were
          // not HTTP.
          fail(Status::failure(!e          ? "its reply is not HTTP"
                               : got_ == 0 ? "it closed without a reply"
                                           : "it closed before its reply "
                                             "ended"));
        });
  }

  void fail(Status status) {
    if (done_) return;
    status_ = std::move(status);
    finish();
  }

  void finish() {
    done_ = true;
    asio::error_code ignored;
    socket_.close(ignored);
  }

  std::string_view request_;
  DirectReply* into_;
  tcp::socket socket_;
  std::vector<tcp::endpoint> to_;
  std::array<char, 16 * 1024> buffer_;
  std::size_t got_ = 0;  // bytes of the reply
  bool done_ = false;
  Status status_;
};

}  // namespace

Status fetchDirect(const CheckUrl& url, bool tryPrivate,
                   std::string_view request, std::chrono::milliseconds timeout,
                   DirectReply* into, bool* hostRefused) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  try {
    std::vector<tcp::endpoint> found;
    std::vector<tcp::endpoint> allowed;
    if (Status s = lookUp(url, deadline, &found); !s.ok()) return s;
    if (Status s = allowedEndpoints(url, tryPrivate, found, &allowed);
        !s.ok()) {
      if (hostRefused != nullptr) *hostRefused = true;
      return s;
    }
    asio::io_context io(1);
    Fetch fetch(io, std::move(allowed), request, into);
    fetch.start();
    io.run_until(deadline);
    if (!fetch.done()) {
      return Status::failure("no whole reply within the timeout (-t)");
    }
    return fetch.status();
  } catch (const std::system_error& error) {
    return Status::failure(error.code().message());
  }
}

namespace {

constexpr const char* kExpectHint =
    "; --expect=TEXT takes a 2xx reply that holds TEXT, with no direct fetch";

// The URL as messages show it: its port only where it is not 80.
std::string urlText(const CheckUrl& url) {
  return "http://" + url.host +
         (url.port == 80 ? "" : ":" + std::to_string(url.port)) + url.path;
}

// A fetch that failed: --expect helps where this machine cannot reach the
// page, not where it may not.
std::string fetchFailure(const Status& status, bool hostRefused, bool judge,
                         const char* which) {
  return std::string("not fetched directly") + which + ": " + status.message() +
         (hostRefused || judge ? "" : kExpectHint);
}

}  // namespace

Status fetchPageRule(bool tryPrivate, CheckRules* rules) {
  if (!rules->hasUrl || rules->url.secure ||
      rules->page.by == PageRule::By::kExpect) {
    return {};
  }
  const std::string request = pageRequest(*rules);
  const std::string subject =
      (rules->judge ? "the judge " : "") + urlText(rules->url);
  bool hostRefused = false;
  DirectReply first;
  if (Status s = fetchDirect(rules->url, tryPrivate, request, rules->timeout,
                             &first, &hostRefused);
      !s.ok()) {
    return Status::failure(subject,
                           fetchFailure(s, hostRefused, rules->judge, ""));
  }
  std::string err;
  if (rules->judge) {
    if (judgeRule(first, rules->token, tryPrivate, &rules->page, &err)) {
      return {};
    }
    return Status::failure(subject, err);
  }
  DirectReply second;
  if (Status s = fetchDirect(rules->url, tryPrivate, request, rules->timeout,
                             &second, &hostRefused);
      !s.ok()) {
    return Status::failure(
        subject, fetchFailure(s, hostRefused, false, " the second time"));
  }
  if (referenceRule(first, second, &rules->page, &err)) return {};
  // A page whose status changes is one to check by a text it holds.
  const bool changed = first.reply.status() != second.reply.status();
  return Status::failure(subject, err + (changed ? kExpectHint : ""));
}

}  // namespace proxysort

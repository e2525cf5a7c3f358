#include "check/page_rule.h"

#include <cstdint>

#include "check/judge_page.h"
#include "filter/address_scope.h"

namespace proxysort {

namespace {

using State = HttpReply::State;

bool whole(State state) {
  return state == State::kDone || state == State::kTooLong;
}

bool isOk(int status) { return status >= 200 && status <= 299; }

// The address of dotted IPv4 text that originOf gave.
std::uint32_t dottedAddress(std::string_view text) {
  std::uint32_t address = 0;
  std::uint32_t field = 0;
  for (const char c : text) {
    if (c == '.') {
      address = address << 8 | field;
      field = 0;
    } else {
      field = field * 10 + static_cast<std::uint32_t>(c - '0');
    }
  }
  return address << 8 | field;
}

std::string statusText(int status) { return std::to_string(status); }

bool sameBody(const PageRule& rule, const HttpReply& reply, State state) {
  return (state == State::kTooLong) == rule.cut && reply.body() == rule.body;
}

}  // namespace

std::size_t pageBytes(const PageRule& rule) {
  if (rule.by == PageRule::By::kSame && !rule.cut) return rule.body.size();
  return kMaxPageBytes;
}

PageVerdict judgePage(const PageRule& rule, const HttpReply& reply,
                      State state) {
  PageVerdict verdict;
  if (!whole(state) || !isOk(reply.status())) return verdict;
  const std::string& body = reply.body();
  switch (rule.by) {
    case PageRule::By::kAnyOk:
      verdict.isPage = true;
      break;
    case PageRule::By::kSame:
      verdict.isPage =
          reply.status() == rule.status && sameBody(rule, reply, state);
      break;
    case PageRule::By::kStatus:
      verdict.isPage = reply.status() == rule.status;
      break;
    case PageRule::By::kExpect:
      verdict.isPage = body.find(rule.text) != std::string::npos;
      break;
    case PageRule::By::kJudge:
      // The token alone could be a server's echo of the request: a judge
      // also says where the request came from.
      verdict.isPage =
          body.find(rule.text) != std::string::npos && showsOrigin(body);
      if (verdict.isPage) {
        verdict.anonymity =
            anonymityOf(body, rule.ownAddress, rule.judgeHeaders);
      }
      break;
  }
  return verdict;
}

namespace {

// A direct reply that can stand for the page: whole and 2xx.
bool usable(const DirectReply& direct, std::string* err) {
  if (!whole(direct.state)) {
    *err = "its reply is not HTTP";
    return false;
  }
  if (!isOk(direct.reply.status())) {
    *err = "it answered " + statusText(direct.reply.status());
    return false;
  }
  return true;
}

}  // namespace

bool referenceRule(const DirectReply& first, const DirectReply& second,
                   PageRule* rule, std::string* err) {
  if (!usable(first, err)) return false;
  const int status = first.reply.status();
  if (second.reply.status() != status && second.reply.status() != 0) {
    *err = "it answered " + statusText(status) + ", then " +
           statusText(second.reply.status());
    return false;
  }
  if (!usable(second, err)) return false;
  PageRule made;
  made.status = status;
  made.by = PageRule::By::kStatus;
  const bool cut = first.state == State::kTooLong;
  if (cut == (second.state == State::kTooLong) &&
      first.reply.body() == second.reply.body()) {
    made.by = PageRule::By::kSame;
    made.body = first.reply.body();
    made.cut = cut;
  }
  *rule = std::move(made);
  return true;
}

bool judgeRule(const DirectReply& direct, std::string_view token,
               bool tryPrivate, PageRule* rule, std::string* err) {
  if (!usable(direct, err)) return false;
  const std::string& body = direct.reply.body();
  const std::string within =
      direct.state == State::kTooLong
          ? " in its first " + std::to_string(kMaxPageBytes) + " bytes"
          : "";
  if (body.find(token) == std::string::npos) {
    *err = "its page does not show the request's User-Agent" + within;
    return false;
  }
  std::string origin = originOf(body);
  if (origin.empty()) {
    *err =
        "its page shows no address the request came from "
        "(REMOTE_ADDR or \"origin\")" +
        within;
    return false;
  }
  if (!tryPrivate && scopeOf(dottedAddress(origin)) != AddressScope::kPublic) {
    *err = "its page says the request came from " + origin +
           ", not a public address: a judge behind a proxy of its own never "
           "sees this machine's";
    return false;
  }
  std::vector<ShownHeader> headers = proxyHeaderFields(body);
  for (const ShownHeader& field : headers) {
    if (const std::string other = otherAddressIn(field.value, origin);
        !other.empty()) {
      *err = "its page says the request came from " + origin +
             ", and also from " + other +
             ": a judge behind a proxy or front end of its own never sees "
             "this machine's address";
      return false;
    }
  }
  PageRule made;
  made.by = PageRule::By::kJudge;
  made.text = std::string(token);
  made.ownAddress = std::move(origin);
  made.judgeHeaders = std::move(headers);
  *rule = std::move(made);
  return true;
}

}  // namespace proxysort

#ifndef PROXYSORT_CHECK_PAGE_RULE_H_
#define PROXYSORT_CHECK_PAGE_RULE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/proxy_checker.h"
#include "check/http_reply.h"
#include "check/judge_page.h"

namespace proxysort {

// The most of a page's body that is read, fetched directly or through a
// proxy: a bound on what each proxy tried at once makes the tool hold.
inline constexpr std::size_t kMaxPageBytes = 64 * 1024;

// What a reply through a proxy must be to be the page asked for.
struct PageRule {
  enum class By : unsigned char {
    kAnyOk,   // any 2xx: nothing more is known of the page
    kSame,    // the reference's status and body, byte for byte
    kStatus,  // the reference's status: its page changes between fetches
    kExpect,  // a 2xx whose body holds `text`
    kJudge,   // a 2xx whose body holds `text`, the run's token, and an
              // origin address; it is read for how well the proxy hides
              // its user
  };
  By by = By::kAnyOk;
  int status = 0;          // kSame, kStatus: the reference's
  std::string body;        // kSame: the reference's, up to kMaxPageBytes
  bool cut = false;        // kSame: the reference's body went on past that
  std::string text;        // kExpect: what the page holds; kJudge: the token
  std::string ownAddress;  // kJudge: this machine's, as the judge saw it
  // kJudge: the proxies' headers its page shows fetched directly: a front
  // end's of its own.
  std::vector<ShownHeader> judgeHeaders;
};

// How many bytes of a body a reply judged by `rule` is read to: for kSame
// no more than the reference holds (a longer one is another page).
std::size_t pageBytes(const PageRule& rule);

// What a whole reply (`state` kDone, or kTooLong at pageBytes) through a
// proxy gave.
struct PageVerdict {
  bool isPage = false;
  Anonymity anonymity = Anonymity::kUnjudged;  // kJudge: the level
};

// Judges a reply whose status is 2xx by `rule`. A reply in any other state
// is not the page.
PageVerdict judgePage(const PageRule& rule, const HttpReply& reply,
                      HttpReply::State state);

// One reply fetched directly: its state (kDone or kTooLong; anything else
// is no reference) and the reply.
struct DirectReply {
  HttpReply::State state = HttpReply::State::kBad;
  HttpReply reply{kMaxPageBytes};
};

// Makes `rule` from two direct fetches of the check URL: kSame where both
// gave the same status and bytes, kStatus where only the body differs.
// Returns false, `rule` unchanged, with the reason in `err`, where a reply
// is not 2xx or their statuses differ.
bool referenceRule(const DirectReply& first, const DirectReply& second,
                   PageRule* rule, std::string* err);

// Makes `rule` from a direct fetch of a judge page asked with `token` in
// its User-Agent: kJudge, with the page's origin as this machine's address
// and the proxies' headers it shows as the judge's own. Returns false,
// `rule` unchanged, with the reason in `err`, where the page is not 2xx,
// does not show the token back, shows no origin address, or, unless
// `tryPrivate`, a private one, or shows another address in a proxy's
// header (a judge behind a proxy or front end of its own, which never sees
// this machine's address).
bool judgeRule(const DirectReply& direct, std::string_view token,
               bool tryPrivate, PageRule* rule, std::string* err);

}  // namespace proxysort

#endif  // PROXYSORT_CHECK_PAGE_RULE_H_

#include "check/page_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/named_row.h"

namespace proxysort {
namespace {

using State = HttpReply::State;

// A reply read whole from `bytes`, the peer closing after them, with a body
// of up to `maxBody` bytes.
DirectReply replyOf(const std::string& bytes,
                    std::size_t maxBody = kMaxPageBytes) {
  DirectReply direct;
  direct.reply = HttpReply(maxBody);
  direct.state = direct.reply.feed(bytes);
  if (direct.state == State::kMore) direct.state = direct.reply.finish();
  return direct;
}

std::string page(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

struct ReferenceCase : NamedRow {
  std::string first;
  std::string second;
  bool made;
  PageRule::By by = PageRule::By::kSame;
  const char* err = "";
};

class ReferenceRuleTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceRuleTest, ComparesTwoFetches) {
  const ReferenceCase& row = GetParam();
  PageRule rule;
  std::string err;
  EXPECT_EQ(referenceRule(replyOf(row.first), replyOf(row.second), &rule, &err),
            row.made);
  EXPECT_EQ(err, row.err);
  if (!row.made) {
    EXPECT_EQ(rule.by, PageRule::By::kAnyOk) << "unchanged";
    return;
  }
  EXPECT_EQ(rule.by, row.by);
  EXPECT_EQ(rule.status, replyOf(row.first).reply.status());
}

INSTANTIATE_TEST_SUITE_P(
    Fetches, ReferenceRuleTest,
    ::testing::Values(
        ReferenceCase{{"SameBytes"}, page(200, "ok"), page(200, "ok"), true},
        ReferenceCase{{"BodyChanges"},
                      page(200, "ok 1"),
                      page(200, "ok 2"),
                      true,
                      PageRule::By::kStatus},
        ReferenceCase{{"StatusChanges"},
                      page(200, "ok"),
                      page(203, "ok"),
                      false,
                      PageRule::By::kSame,
                      "it answered 200, then 203"},
        ReferenceCase{{"OkThenNotFound"},
                      page(200, "ok"),
                      page(404, ""),
                      false,
                      PageRule::By::kSame,
                      "it answered 200, then 404"},
        ReferenceCase{{"NotFound"},
                      page(404, ""),
                      page(404, ""),
                      false,
                      PageRule::By::kSame,
                      "it answered 404"},
        ReferenceCase{{"Redirected"},
                      page(301, ""),
                      page(301, ""),
                      false,
                      PageRule::By::kSame,
                      "it answered 301"},
        ReferenceCase{{"NotHttp"},
                      "SSH-2.0-OpenSSH\r\n",
                      page(200, "ok"),
                      false,
                      PageRule::By::kSame,
                      "its reply is not HTTP"},
        ReferenceCase{{"SecondCutShort"},
                      page(200, "ok"),
                      "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nok",
                      false,
                      PageRule::By::kSame,
                      "its reply is not HTTP"}),
    RowName());

// A page longer than the bound is compared by its first bytes, and a reply
// through a proxy must run past the bound too.
TEST(ReferenceRuleTest, LongPageComparedByItsStart) {
  const std::string big(kMaxPageBytes + 10, 'x');
  PageRule rule;
  std::string err;
  ASSERT_TRUE(referenceRule(replyOf(page(200, big)), replyOf(page(200, big)),
                            &rule, &err));
  EXPECT_EQ(rule.by, PageRule::By::kSame);
  EXPECT_TRUE(rule.cut);
  EXPECT_EQ(rule.body.size(), kMaxPageBytes);
  EXPECT_EQ(pageBytes(rule), kMaxPageBytes);
  const DirectReply longer = replyOf(page(200, big + "yy"));
  EXPECT_TRUE(judgePage(rule, longer.reply, longer.state).isPage);
  const DirectReply atTheBound =
      replyOf(page(200, big.substr(0, kMaxPageBytes)));
  EXPECT_FALSE(judgePage(rule, atTheBound.reply, atTheBound.state).isPage);
}

// A short page bounds the bytes read through a proxy to its own length.
TEST(ReferenceRuleTest, ShortPageBoundsTheRead) {
  PageRule rule;
  std::string err;
  ASSERT_TRUE(referenceRule(replyOf(page(200, "ok")), replyOf(page(200, "ok")),
                            &rule, &err));
  EXPECT_EQ(pageBytes(rule), 2u);
  const DirectReply longer = replyOf(page(200, "ok!"), pageBytes(rule));
  EXPECT_EQ(longer.state, State::kTooLong);
  EXPECT_FALSE(judgePage(rule, longer.reply, longer.state).isPage);
}

struct JudgeCase : NamedRow {
  std::string reply;
  bool made;
  const char* err = "";
  const char* own = "";
  bool tryPrivate = false;
  std::vector<ShownHeader> already = {};  // the judge's own headers
};

class JudgeRuleTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeRuleTest, ReadsThisMachinesAddress) {
  const JudgeCase& row = GetParam();
  PageRule rule;
  std::string err;
  EXPECT_EQ(judgeRule(replyOf(row.reply), "tok42", row.tryPrivate, &rule, &err),
            row.made);
  EXPECT_EQ(rule.judgeHeaders, row.already);
  EXPECT_EQ(err, row.err);
  EXPECT_EQ(rule.ownAddress, row.own);
  EXPECT_EQ(rule.by, row.made ? PageRule::By::kJudge : PageRule::By::kAnyOk);
  EXPECT_EQ(rule.text, row.made ? "tok42" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Judges, JudgeRuleTest,
    ::testing::Values(
        JudgeCase{{"ServerVariables"},
                  page(200,
                       "REMOTE_ADDR = 93.184.216.34\nHTTP_USER_AGENT = "
                       "proxysort tok42\n"),
                  true,
                  "",
                  "93.184.216.34"},
        JudgeCase{{"Json"},
                  page(200,
                       "{\"headers\": {\"User-Agent\": \"proxysort tok42\"}, "
                       "\"origin\": \"93.184.216.34\"}"),
                  true,
                  "",
                  "93.184.216.34"},
        JudgeCase{{"NoToken"},
                  page(200, "REMOTE_ADDR = 93.184.216.34\n"),
                  false,
                  "its page does not show the request's User-Agent"},
        JudgeCase{{"NoOrigin"},
                  page(200, "HTTP_USER_AGENT = proxysort tok42\n"),
                  false,
                  "its page shows no address the request came from "
                  "(REMOTE_ADDR or \"origin\")"},
        // A judge behind a proxy of its own sees that proxy, never this
        // machine: its private origin is refused, but where asked for.
        JudgeCase{{"PrivateOrigin"},
                  page(200,
                       "REMOTE_ADDR = 10.0.0.5\nHTTP_X_FORWARDED_FOR = "
                       "93.184.216.34\nHTTP_USER_AGENT = proxysort tok42\n"),
                  false,
                  "its page says the request came from 10.0.0.5, not a "
                  "public address: a judge behind a proxy of its own never "
                  "sees this machine's"},
        JudgeCase{{"PrivateOriginWithPrivate"},
                  page(200,
                       "REMOTE_ADDR = 127.0.0.1\nHTTP_USER_AGENT = "
                       "proxysort tok42\n"),
                  true,
                  "",
                  "127.0.0.1",
                  true},
        JudgeCase{{"MappedOrigin"},
                  page(200,
                       "REMOTE_ADDR = ::ffff:93.184.216.34\nHTTP_USER_AGENT = "
                       "proxysort tok42\n"),
                  true,
                  "",
                  "93.184.216.34"},
        // A front end that adds Via to every request: not the proxies'.
        JudgeCase{{"JudgesOwnVia"},
                  page(200,
                       "REMOTE_ADDR = 93.184.216.34\nHTTP_VIA = 1.1 vegur\n"
                       "HTTP_USER_AGENT = proxysort tok42\n"),
                  true,
                  "",
                  "93.184.216.34",
                  false,
                  {{1, "1.1 vegur"}}},
        JudgeCase{{"FrontForwardsThisMachine"},
                  page(200,
                       "REMOTE_ADDR = 93.184.216.34\nHTTP_X_FORWARDED_FOR = "
                       "93.184.216.34\nHTTP_USER_AGENT = proxysort tok42\n"),
                  true,
                  "",
                  "93.184.216.34",
                  false,
                  {{ProxyHeaders{1} << 4, "93.184.216.34"}}},
        // A front end that puts its own address in REMOTE_ADDR and this
        // machine's in X-Forwarded-For would make every proxy transparent.
        JudgeCase{{"FrontEndsOwnAddress"},
                  page(200,
                       "REMOTE_ADDR = 8.8.8.8\nHTTP_X_FORWARDED_FOR = "
                       "93.184.216.34\nHTTP_USER_AGENT = proxysort tok42\n"),
                  false,
                  "its page says the request came from 8.8.8.8, and also "
                  "from 93.184.216.34: a judge behind a proxy or front end of "
                  "its own never sees this machine's address"},
        JudgeCase{{"TokenPastTheBound"},
                  page(200, "REMOTE_ADDR = 93.184.216.34\n" +
                                std::string(kMaxPageBytes, 'x') + "tok42"),
                  false,
                  "its page does not show the request's User-Agent in its "
                  "first 65536 bytes"},
        JudgeCase{{"NotOk"},
                  page(500, "REMOTE_ADDR = 93.184.216.34 tok42"),
                  false,
                  "it answered 500"}),
    RowName());

}  // namespace
}  // namespace proxysort

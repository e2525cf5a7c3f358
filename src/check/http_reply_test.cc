#include "check/http_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/named_row.h"

namespace proxysort {
namespace {

using State = HttpReply::State;

// One reply's bytes and what is read from them.
struct ReplyCase : NamedRow {
  std::string bytes;
  bool closed;  // the peer closes after them
  State state;
  int status = 0;
  std::string body = "";
  // Names asked for, each with the value expected ("" for none).
  std::vector<std::pair<std::string, std::string>> fields = {};
  std::size_t maxBody = 1024;
};

const char* const kOk = "HTTP/1.1 200 OK\r\n";
const char* const kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";

// A head of exactly `size` bytes, a field filling it out, and no body.
std::string headOf(std::size_t size) {
  const std::string start = std::string(kOk) + "X-Fill: ";
  const std::string end = "\r\nContent-Length: 0\r\n\r\n";
  return start + std::string(size - start.size() - end.size(), 'f') + end;
}

class HttpReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// Whole, a byte at a time and in pieces of other sizes: the same reply.
TEST_P(HttpReplyTest, ReadsTheReplyInPiecesOfAnySize) {
  const ReplyCase& row = GetParam();
  for (const std::size_t piece :
       {row.bytes.size(), std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    HttpReply reply(row.maxBody);
    State state = State::kMore;
    for (std::size_t i = 0; i < row.bytes.size(); i += piece) {
      state = reply.feed(std::string_view(row.bytes).substr(i, piece));
    }
    if (row.closed) state = reply.finish();
    EXPECT_EQ(state, row.state);
    EXPECT_EQ(reply.status(), row.status);
    EXPECT_EQ(reply.body(), row.body);
    for (const auto& [name, value] : row.fields) {
      EXPECT_EQ(reply.header(name), value) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Framing, HttpReplyTest,
    ::testing::Values(
        ReplyCase{{"ContentLength"},
                  std::string(kOk) + "Content-Length: 5\r\n\r\nhello",
                  false,
                  State::kDone,
                  200,
                  "hello"},
        ReplyCase{{"BytesAfterTheReplyNotLookedAt"},
                  std::string(kOk) + "Content-Length: 2\r\n\r\nokHTTP/9 junk",
                  false,
                  State::kDone,
                  200,
                  "ok"},
        ReplyCase{{"ContentLengthZero"},
                  std::string(kOk) + "Content-Length: 0\r\n\r\n",
                  false,
                  State::kDone,
                  200},
        ReplyCase{{"EqualLengthsRepeated"},
                  std::string(kOk) +
                      "Content-Length: 2\r\nContent-Length: 2, 2\r\n\r\nok",
                  false,
                  State::kDone,
                  200,
                  "ok"},
        ReplyCase{{"ConflictingLengths"},
                  std::string(kOk) +
                      "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok!",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"ConflictingLengthsInOneField"},
                  std::string(kOk) + "Content-Length: 2, 3\r\n\r\nok!",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"LengthNotANumber"},
                  std::string(kOk) + "Content-Length: 2a\r\n\r\nok",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"LengthSigned"},
                  std::string(kOk) + "Content-Length: +2\r\n\r\nok",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"LengthEmpty"},
                  std::string(kOk) + "Content-Length:\r\n\r\n",
                  false,
                  State::kBad,
                  200},
        ReplyCase{
            {"LengthTooLongToHold"},
            std::string(kOk) + "Content-Length: 1000000000000000000000\r\n\r\n",
            false,
            State::kBad,
            200},
        ReplyCase{{"Chunked"},
                  std::string(kChunked) +
                      "\r\n5;name=value;x\r\nhello\r\n10\r\n0123456789abcdef"
                      "\r\nA\r\n0123456789\r\n0\r\nExpires: never\r\n\r\n",
                  false,
                  State::kDone,
                  200,
                  "hello0123456789abcdef0123456789",
                  {{"Expires", ""}}},
        ReplyCase{{"ChunkedNamesInAnyCase"},
                  "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n"
                  "2 ;ext\r\nok\r\n0\r\n\r\n",
                  false,
                  State::kDone,
                  200,
                  "ok"},
        ReplyCase{{"ChunkedWithBareLineFeeds"},
                  "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n"
                  "2\nok\n0\n\n",
                  false,
                  State::kDone,
                  200,
                  "ok"},
        ReplyCase{{"ChunkedOverridesLength"},
                  std::string(kChunked) +
                      "Content-Length: 99\r\n\r\n2\r\nok\r\n0\r\n\r\n",
                  false,
                  State::kDone,
                  200,
                  "ok"},
        ReplyCase{{"ChunkedAfterAnotherCoding"},
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked,\r\n"
                  "\r\n2\r\nok\r\n0\r\n\r\n",
                  false,
                  State::kDone,
                  200,
                  "ok"},
        ReplyCase{{"CodingNotChunkedRunsUntilClose"},
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n"
                  "Content-Length: 1\r\n\r\nzipped",
                  true,
                  State::kDone,
                  200,
                  "zipped"},
        ReplyCase{{"ChunkSizeNotHex"},
                  std::string(kChunked) + "\r\nzz\r\n",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"ChunkSizeMissing"},
                  std::string(kChunked) + "\r\n;ext\r\nok\r\n",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"ChunkSizeWithJunk"},
                  std::string(kChunked) + "\r\n2x\r\nok\r\n0\r\n\r\n",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"ChunkSizeTooLongToHold"},
                  std::string(kChunked) + "\r\n1000000000000000\r\n",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"ChunkWithoutItsLineEnd"},
                  std::string(kChunked) + "\r\n2\r\nok!\r\n0\r\n\r\n",
                  false,
                  State::kBad,
                  200,
                  "ok"},
        ReplyCase{{"ChunkedCutShort"},
                  std::string(kChunked) + "\r\n5\r\nhel",
                  true,
                  State::kBad,
                  200,
                  "hel"},
        ReplyCase{{"ChunkedWithoutItsLastLine"},
                  std::string(kChunked) + "\r\n2\r\nok\r\n0\r\n",
                  true,
                  State::kBad,
                  200,
                  "ok"},
        ReplyCase{{"UntilClose"},
                  "HTTP/1.0 200 OK\r\n\r\nall of it",
                  true,
                  State::kDone,
                  200,
                  "all of it"},
        ReplyCase{{"UntilCloseWaitsForIt"},
                  "HTTP/1.0 200 OK\r\n\r\nall of it",
                  false,
                  State::kMore,
                  200,
                  "all of it"},
        ReplyCase{{"LengthCutShort"},
                  std::string(kOk) + "Content-Length: 10\r\n\r\nhello",
                  true,
                  State::kBad,
                  200,
                  "hello"},
        ReplyCase{{"HeadCutShort"},
                  std::string(kOk) + "Content-Length: 10\r\n",
                  true,
                  State::kBad,
                  200},
        ReplyCase{{"NothingBeforeClose"}, "", true, State::kBad},
        ReplyCase{{"NoContent"},
                  "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nnext",
                  false,
                  State::kDone,
                  204,
                  ""},
        ReplyCase{{"NotModified"},
                  "HTTP/1.1 304 Not Modified\r\n\r\n",
                  false,
                  State::kDone,
                  304}),
    RowName());

INSTANTIATE_TEST_SUITE_P(
    Head, HttpReplyTest,
    ::testing::Values(
        ReplyCase{{"InterimRepliesPassedOver"},
                  "HTTP/1.1 100 Continue\r\n\r\n"
                  "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                  "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                  false,
                  State::kDone,
                  200,
                  "ok",
                  {{"Link", ""}, {"Content-Length", "2"}}},
        ReplyCase{{"InterimReplyAlone"},
                  "HTTP/1.1 100 Continue\r\n\r\n",
                  false,
                  State::kMore,
                  0},
        ReplyCase{{"SwitchingProtocolsNeverAsked"},
                  "HTTP/1.1 101 Switching Protocols\r\n\r\n",
                  false,
                  State::kBad,
                  0},
        ReplyCase{{"NamesInAnyCase"},
                  "HTTP/1.1 200 OK\r\nx-jUDGE: yes\r\nVia: a\r\nVIA: b\r\n"
                  "content-LENGTH: 2\r\n\r\nok",
                  false,
                  State::kDone,
                  200,
                  "ok",
                  {{"X-Judge", "yes"}, {"via", "a"}, {"Server", ""}}},
        ReplyCase{{"WhiteSpaceAroundValues"},
                  std::string(kOk) + "Server: \t tiny proxy \t\r\nX-Empty:\r\n"
                                     "Content-Length:2 \r\n\r\nok",
                  false,
                  State::kDone,
                  200,
                  "ok",
                  {{"Server", "tiny proxy"}, {"X-Empty", ""}}},
        ReplyCase{{"FoldedFieldJoined"},
                  std::string(kOk) +
                      "X-Long: a\r\n  b\r\n\tc\r\nContent-Length: 0\r\n\r\n",
                  false,
                  State::kDone,
                  200,
                  "",
                  {{"X-Long", "a b c"}}},
        ReplyCase{{"FoldBeforeAnyField"},
                  std::string(kOk) + " X: a\r\n\r\n",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"SpaceBeforeColon"},
                  std::string(kOk) + "Content-Length : 2\r\n\r\nok",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"FieldWithoutColon"},
                  std::string(kOk) + "Content-Length 2\r\n\r\nok",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"EmptyFieldName"},
                  std::string(kOk) + ": 2\r\n\r\nok",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"BareCarriageReturnInField"},
                  std::string(kOk) + "X: a\rb\r\n\r\n",
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"NulInField"},
                  std::string(kOk) + std::string("X: a\0b\r\n\r\n", 10),
                  false,
                  State::kBad,
                  200},
        ReplyCase{
            {"HeadAtItsLimit"}, headOf(64 * 1024), false, State::kDone, 200},
        ReplyCase{{"HeadPastItsLimit"},
                  headOf(64 * 1024 + 1),
                  false,
                  State::kBad,
                  200},
        ReplyCase{{"InterimHeadsCount"},
                  "HTTP/1.1 100 Continue\r\n\r\n" + headOf(64 * 1024),
                  false,
                  State::kBad,
                  200}),
    RowName());

INSTANTIATE_TEST_SUITE_P(
    StatusLine, HttpReplyTest,
    ::testing::Values(
        ReplyCase{{"OneDotZero"},
                  "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n",
                  false,
                  State::kDone,
                  404},
        ReplyCase{{"WithoutReason"},
                  "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n",
                  false,
                  State::kDone,
                  200},
        ReplyCase{{"EmptyReason"},
                  "HTTP/1.1 599 \nContent-Length: 0\n\n",
                  false,
                  State::kDone,
                  599},
        ReplyCase{
            {"NotHttp"}, "SSH-2.0-OpenSSH\r\n", false, State::kBad, 0, ""},
        ReplyCase{{"LowerCaseName"},
                  "http/1.1 200 OK\r\n",
                  false,
                  State::kBad,
                  0,
                  ""},
        ReplyCase{{"HttpTwo"}, "HTTP/2 200\r\n", false, State::kBad, 0, ""},
        ReplyCase{
            {"OneDotTwo"}, "HTTP/1.2 200 OK\r\n", false, State::kBad, 0, ""},
        ReplyCase{
            {"TwoSpaces"}, "HTTP/1.1  200 OK\r\n", false, State::kBad, 0, ""},
        ReplyCase{{"CodeBelow100"},
                  "HTTP/1.1 099 Low\r\n",
                  false,
                  State::kBad,
                  0,
                  ""},
        ReplyCase{{"CodeAbove599"},
                  "HTTP/1.1 600 High\r\n",
                  false,
                  State::kBad,
                  0,
                  ""},
        ReplyCase{
            {"TwoDigitCode"}, "HTTP/1.1 20 OK\r\n", false, State::kBad, 0, ""},
        ReplyCase{{"FourDigitCode"},
                  "HTTP/1.1 2000 OK\r\n",
                  false,
                  State::kBad,
                  0,
                  ""},
        ReplyCase{{"CutInTheCode"}, "HTTP/1.1 20", true, State::kBad}),
    RowName());

INSTANTIATE_TEST_SUITE_P(
    BodyLimit, HttpReplyTest,
    ::testing::Values(
        ReplyCase{{"LengthAtTheLimit"},
                  std::string(kOk) + "Content-Length: 5\r\n\r\nhello",
                  false,
                  State::kDone,
                  200,
                  "hello",
                  {},
                  5},
        ReplyCase{{"LengthPastTheLimit"},
                  std::string(kOk) + "Content-Length: 6\r\n\r\nhello!",
                  false,
                  State::kTooLong,
                  200,
                  "hello",
                  {{"Content-Length", "6"}},
                  5},
        ReplyCase{
            {"ChunksAtTheLimit"},
            std::string(kChunked) + "\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
            false,
            State::kDone,
            200,
            "abcde",
            {},
            5},
        ReplyCase{
            {"ChunksPastTheLimit"},
            std::string(kChunked) + "\r\n3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\n",
            false,
            State::kTooLong,
            200,
            "abcde",
            {},
            5},
        ReplyCase{{"UntilCloseAtTheLimit"},
                  "HTTP/1.0 200 OK\r\n\r\nhello",
                  true,
                  State::kDone,
                  200,
                  "hello",
                  {},
                  5},
        ReplyCase{{"UntilClosePastTheLimit"},
                  "HTTP/1.0 200 OK\r\n\r\nhello!",
                  true,
                  State::kTooLong,
                  200,
                  "hello",
                  {},
                  5}),
    RowName());

// Bytes whose reply is judged before their last, or at it.
struct EndCase : NamedRow {
  std::string bytes;
  int endsAt;  // fed a byte at a time, the index of the byte that ends it
  std::size_t maxBody = 1024;
};

class HttpReplyEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(HttpReplyEndTest, EndsAtTheByteThatDecides) {
  const EndCase& row = GetParam();
  HttpReply reply(row.maxBody);
  int end = -1;
  for (std::size_t i = 0; i < row.bytes.size() && end < 0; ++i) {
    if (reply.feed(row.bytes.substr(i, 1)) != State::kMore) {
      end = static_cast<int>(i);
    }
  }
  EXPECT_EQ(end, row.endsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HttpReplyEndTest,
    ::testing::Values(
        EndCase{{"AfterTheBodyNothingIsLookedAt"},
                std::string(kOk) + "Content-Length: 2\r\n\r\nokHTTP/9 junk",
                39},
        EndCase{{"NoContentEndsWithItsHead"},
                "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nnext",
                45},
        EndCase{{"ConflictingLengthsAtTheHeadsEnd"},
                std::string(kOk) +
                    "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok!",
                56},
        EndCase{{"JunkAfterAChunk"},
                std::string(kChunked) + "\r\n2\r\nok!\r\n0\r\n\r\n",
                52},
        EndCase{{"HeadPastItsLimit"}, headOf(64 * 1024 + 1), 64 * 1024},
        // A body is read to its limit, however long it says it is, so that
        // two long pages compare by their starts.
        EndCase{{"LengthPastTheLimitAtItsByte"},
                std::string(kOk) + "Content-Length: 6\r\n\r\nhello!",
                43,
                5},
        EndCase{
            {"UntilClosePastTheLimit"}, "HTTP/1.0 200 OK\r\n\r\nhello!", 24, 5},
        EndCase{{"NotHttp"}, "SSH-2.0-OpenSSH\r\n", 0},
        EndCase{{"LowerCaseName"}, "http/1.1 200 OK\r\n", 0},
        EndCase{{"HttpTwo"}, "HTTP/2 200\r\n", 5},
        EndCase{{"OneDotTwo"}, "HTTP/1.2 200 OK\r\n", 7},
        EndCase{{"TwoSpaces"}, "HTTP/1.1  200 OK\r\n", 9},
        EndCase{{"CodeBelow100"}, "HTTP/1.1 099 Low\r\n", 9},
        EndCase{{"CodeAbove599"}, "HTTP/1.1 600 High\r\n", 9},
        EndCase{{"TwoDigitCode"}, "HTTP/1.1 20 OK\r\n", 11},
        EndCase{{"FourDigitCode"}, "HTTP/1.1 2000 OK\r\n", 12},
        EndCase{{"InterimReplyDecidesNothing"},
                "HTTP/1.1 100 Continue\r\n\r\n",
                -1}),
    RowName());

}  // namespace
}  // namespace proxysort

#include "check/tls_hello.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/named_row.h"
#include "testing/pretend_proxies.h"

namespace proxysort {
namespace {

namespace fs = std::filesystem;
using Step = ServerHelloReader::Step;

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int v : values) text.push_back(static_cast<char>(v));
  return text;
}

// Bytes that show where each lands: the random 0 to 31, the session id 32
// to 63, the key share 64 to 95.
HelloBytes countedBytes() {
  HelloBytes drawn;
  for (std::size_t i = 0; i < 32; ++i) {
    drawn.random[i] = static_cast<std::uint8_t>(i);
    drawn.sessionId[i] = static_cast<std::uint8_t>(32 + i);
    drawn.keyShare[i] = static_cast<std::uint8_t>(64 + i);
  }
  return drawn;
}

template <std::size_t N>
std::string raw(const std::array<std::uint8_t, N>& drawn) {
  return std::string(drawn.begin(), drawn.end());
}

// Reads a ClientHello back, holding each length to what it covers.
class HelloParser {
 public:
  explicit HelloParser(std::string_view text) : text_(text) {}

  std::size_t number(std::size_t width) {
    std::size_t value = 0;
    for (const char c : take(width)) {
      value = value << 8 | static_cast<unsigned char>(c);
    }
    return value;
  }
  std::string_view take(std::size_t count) {
    if (count > text_.size()) {
      failed_ = true;
      count = text_.size();
    }
    const std::string_view part = text_.substr(0, count);
    text_.remove_prefix(count);
    return part;
  }
  // What follows a length of `width` bytes.
  std::string_view sized(std::size_t width) { return take(number(width)); }
  bool done() const { return text_.empty(); }
  bool failed() const { return failed_; }

 private:
  std::string_view text_;
  bool failed_ = false;
};

// The extension bodies every hello carries, byte for byte.
const std::map<int, std::string> kFixedExtensions = {
    {23, ""},                                        // extended_master_secret
    {0xff01, bytes({0})},                            // renegotiation_info
    {10, bytes({0, 6, 0, 0x1d, 0, 0x17, 0, 0x18})},  // supported_groups
    {11, bytes({1, 0})},                             // ec_point_formats
    {16, bytes({0, 9, 8}) + "http/1.1"},             // ALPN
    {13, bytes({0, 16, 4, 3, 8, 4, 4, 1, 5, 3, 8, 5, 5, 1, 8, 6, 6, 1})},
    {51, bytes({0, 36, 0, 0x1d, 0, 32}) + raw(countedBytes().keyShare)},
    {45, bytes({1, 1})},           // psk_key_exchange_modes: psk_dhe_ke
    {43, bytes({4, 3, 4, 3, 3})},  // supported_versions: 1.3, 1.2
};
constexpr int kServerNameExtension = 0;
constexpr int kPaddingExtension = 21;

const std::string kCipherSuites =
    bytes({0x13, 1, 0x13, 2, 0x13, 3, 0xc0, 0x2b, 0xc0, 0x2f, 0xc0, 0x2c, 0xc0,
           0x30, 0xcc, 0xa9, 0xcc, 0xa8});

struct HelloCase : NamedRow {
  std::string host;
  const char* serverName;  // what server_name carries; nullptr: none
  bool padded;             // the hello is brought to 512 bytes
};

class ClientHelloTest : public ::testing::TestWithParam<HelloCase> {};

TEST_P(ClientHelloTest, ReadsBack) {
  const HelloCase& row = GetParam();
  const HelloBytes drawn = countedBytes();
  const std::string record = clientHello(row.host, drawn);
  HelloParser parser(record);
  EXPECT_EQ(parser.number(1), 22u);
  EXPECT_EQ(parser.number(2), 0x0301u);
  HelloParser message(parser.sized(2));
  EXPECT_TRUE(parser.done());
  EXPECT_EQ(message.number(1), 1u);  // ClientHello
  const std::string_view body = message.sized(3);
  EXPECT_TRUE(message.done());
  // The whole handshake message, stalling lengths left out.
  const std::size_t length = body.size() + 4;
  EXPECT_EQ(row.padded, length == 512) << length;
  EXPECT_TRUE(length < 256 || length >= 512) << length;

  HelloParser hello(body);
  EXPECT_EQ(hello.number(2), 0x0303u);
  EXPECT_EQ(hello.take(32), raw(drawn.random));
  EXPECT_EQ(hello.sized(1), raw(drawn.sessionId));
  EXPECT_EQ(hello.sized(2), kCipherSuites);
  EXPECT_EQ(hello.sized(1), std::string(1, '\0'));
  HelloParser list(hello.sized(2));
  EXPECT_TRUE(hello.done());
  std::map<int, std::string> found;
  while (!list.done() && !list.failed()) {
    const int type = static_cast<int>(list.number(2));
    EXPECT_TRUE(found.emplace(type, list.sized(2)).second)
        << "extension " << type << " twice";
  }
  EXPECT_FALSE(parser.failed() || message.failed() || hello.failed() ||
               list.failed());

  for (const auto& [type, content] : kFixedExtensions) {
    ASSERT_TRUE(found.count(type)) << "no extension " << type;
    EXPECT_EQ(found[type], content) << "extension " << type;
    found.erase(type);
  }
  if (row.serverName != nullptr) {
    const std::string name = row.serverName;
    std::string entry = bytes({0, 0, 0}) + name;
    entry[1] = static_cast<char>(name.size() >> 8);
    entry[2] = static_cast<char>(name.size() & 255);
    HelloParser names(found[kServerNameExtension]);
    EXPECT_EQ(names.sized(2), entry);
    EXPECT_TRUE(names.done() && !names.failed());
    found.erase(kServerNameExtension);
  }
  if (row.padded) {
    EXPECT_EQ(found[kPaddingExtension].find_first_not_of('\0'),
              std::string::npos);
    found.erase(kPaddingExtension);
  }
  for (const auto& [type, content] : found) {
    ADD_FAILURE() << "extension " << type << " not expected";
  }
}

// A name of `length` bytes, in labels of at most 63.
std::string nameOf(std::size_t length) {
  std::string name;
  while (name.size() < length) {
    name.push_back(name.size() % 64 == 63 ? '.' : 'a');
  }
  if (name.back() == '.') name.back() = 'b';
  return name;
}

const std::string kLongest = nameOf(255);
const std::string kUnpaddedName = nameOf(30);  // the hello's 255 bytes
const std::string kPaddedName = nameOf(31);    // and 256

INSTANTIATE_TEST_SUITE_P(
    Rows, ClientHelloTest,
    ::testing::Values(
        HelloCase{{"Name"}, "localhost", "localhost", false},
        HelloCase{{"TrailingDotLeftOff"}, "site.test.", "site.test", false},
        HelloCase{{"Ipv4Address"}, "127.0.0.1", nullptr, false},
        HelloCase{{"Ipv6Address"}, "::1", nullptr, false},
        HelloCase{{"BracketedIpv6"}, "[::1]", nullptr, false},
        HelloCase{
            {"NumbersBeforeAName"}, "1.2.3.4.test", "1.2.3.4.test", false},
        HelloCase{{"TooManyNumbers"}, "1.2.3.4.5", "1.2.3.4.5", false},
        HelloCase{{"NumberTooLarge"}, "1.2.3.256", "1.2.3.256", false},
        HelloCase{{"NoHost"}, "", nullptr, false},
        HelloCase{
            {"LastUnpadded"}, kUnpaddedName, kUnpaddedName.c_str(), false},
        HelloCase{{"FirstPadded"}, kPaddedName, kPaddedName.c_str(), true},
        HelloCase{{"LongestName"}, kLongest, kLongest.c_str(), true},
        HelloCase{{"NameTooLong"}, kLongest + "c", nullptr, false}),
    RowName());

struct ReplyCase : NamedRow {
  std::string reply;
  Step step;
  std::size_t decidedAfter;  // bytes taken one by one before the verdict
};

class ServerHelloReaderTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ServerHelloReaderTest, Whole) {
  const ReplyCase& row = GetParam();
  ServerHelloReader reader;
  EXPECT_EQ(reader.feed(row.reply), row.step);
  if (row.step != Step::kMore) {
    EXPECT_EQ(reader.feed("\x16\x03\x03"), row.step) << "after the verdict";
  }
}

TEST_P(ServerHelloReaderTest, ByteByByte) {
  const ReplyCase& row = GetParam();
  ServerHelloReader reader;
  for (std::size_t i = 0; i < row.reply.size(); ++i) {
    const Step step = reader.feed(row.reply.substr(i, 1));
    EXPECT_EQ(step, i + 1 < row.decidedAfter ? Step::kMore : row.step)
        << "after byte " << i + 1;
  }
}

TEST_P(ServerHelloReaderTest, InTwoPieces) {
  const ReplyCase& row = GetParam();
  for (std::size_t cut = 0; cut <= row.reply.size(); ++cut) {
    ServerHelloReader reader;
    reader.feed(row.reply.substr(0, cut));
    EXPECT_EQ(reader.feed(row.reply.substr(cut)), row.step) << "cut " << cut;
  }
}

// The first bytes of OpenSSL's ServerHellos: TLS 1.3's (record and hello
// say 1.2; supported_versions says 1.3) and TLS 1.2's.
const std::string kTls13Hello =
    bytes({0x16, 3, 3, 0, 0x7a, 2, 0, 0, 0x76, 3, 3, 0x8a, 0x1d, 0x5f});
const std::string kTls12Hello =
    bytes({0x16, 3, 3, 0, 0x41, 2, 0, 0, 0x3d, 3, 3, 0x66, 0x2b, 0xe0});

INSTANTIATE_TEST_SUITE_P(
    Rows, ServerHelloReaderTest,
    ::testing::Values(
        ReplyCase{{"Tls13"}, kTls13Hello, Step::kServerHello, 11},
        ReplyCase{{"Tls12"}, kTls12Hello, Step::kServerHello, 11},
        ReplyCase{{"Tls10"},
                  bytes({0x16, 3, 1, 0, 0x2a, 2, 0, 0, 0x26, 3, 1}),
                  Step::kServerHello,
                  11},
        ReplyCase{{"FollowedByCertificate"},
                  bytes({0x16, 3, 3, 0x10, 0, 2, 0, 0, 0x46, 3, 3}),
                  Step::kServerHello,
                  11},
        ReplyCase{{"FatalAlert"},
                  bytes({0x15, 3, 3, 0, 2, 2, 0x28}),
                  Step::kAlert,
                  6},
        ReplyCase{{"WarningAlert"},
                  bytes({0x15, 3, 1, 0, 2, 1, 0x70}),
                  Step::kAlert,
                  6},
        ReplyCase{{"AlertOfThreeBytes"},
                  bytes({0x15, 3, 3, 0, 3, 2, 0x28}),
                  Step::kNotTls,
                  5},
        ReplyCase{{"AlertLevelUnknown"},
                  bytes({0x15, 3, 3, 0, 2, 3, 0x28}),
                  Step::kNotTls,
                  6},
        ReplyCase{{"Http"}, "HTTP/1.1 200 OK\r\n\r\n", Step::kNotTls, 1},
        ReplyCase{{"Ssh"}, "SSH-2.0-OpenSSH_9.2\r\n", Step::kNotTls, 1},
        ReplyCase{
            {"Sslv2"}, bytes({0x80, 0x2e, 4, 0, 1, 0, 2}), Step::kNotTls, 1},
        ReplyCase{{"Socks5Reply"}, bytes({5, 0}), Step::kNotTls, 1},
        ReplyCase{{"ApplicationData"},
                  bytes({0x17, 3, 3, 0, 0x20}),
                  Step::kNotTls,
                  1},
        ReplyCase{{"OurHelloEchoed"},
                  clientHello("localhost", countedBytes()),
                  Step::kNotTls,
                  6},
        ReplyCase{{"Certificate"},
                  bytes({0x16, 3, 3, 1, 0, 11, 0, 0, 0xfc}),
                  Step::kNotTls,
                  6},
        ReplyCase{{"HelloRequest"},
                  bytes({0x16, 3, 3, 0, 4, 0, 0, 0, 0}),
                  Step::kNotTls,
                  5},
        ReplyCase{{"MajorVersion2"}, bytes({0x16, 2, 0}), Step::kNotTls, 2},
        ReplyCase{
            {"Ssl3Record"}, bytes({0x16, 3, 0, 0, 0x2a}), Step::kNotTls, 3},
        ReplyCase{
            {"Tls13Record"}, bytes({0x16, 3, 4, 0, 0x2a}), Step::kNotTls, 3},
        ReplyCase{{"RecordTooLong"},
                  bytes({0x16, 3, 3, 0x40, 1, 2}),
                  Step::kNotTls,
                  5},
        ReplyCase{{"RecordTooShort"},
                  bytes({0x16, 3, 3, 0, 5, 2, 0}),
                  Step::kNotTls,
                  5},
        ReplyCase{{"HelloTooShort"},
                  bytes({0x16, 3, 3, 0, 0x2a, 2, 0, 0, 0x25}),
                  Step::kNotTls,
                  9},
        ReplyCase{{"HelloTooLong"},
                  bytes({0x16, 3, 3, 0, 0x2a, 2, 1, 0, 0x68}),
                  Step::kNotTls,
                  9},
        ReplyCase{{"HelloVersionWrong"},
                  bytes({0x16, 3, 3, 0, 0x2a, 2, 0, 0, 0x26, 2, 0}),
                  Step::kNotTls,
                  10},
        ReplyCase{{"HelloMinorWrong"},
                  bytes({0x16, 3, 3, 0, 0x2a, 2, 0, 0, 0x26, 3, 4}),
                  Step::kNotTls,
                  11},
        ReplyCase{{"CutShort"},
                  bytes({0x16, 3, 3, 0, 0x7a, 2, 0, 0, 0x76, 3}),
                  Step::kMore,
                  11},
        ReplyCase{{"Nothing"}, "", Step::kMore, 1}),
    RowName());

// A real TLS server, OpenSSL's s_server on loopback with a certificate made
// for the run: the hello is answered with a ServerHello in each version,
// or refused for a name it does not serve.
struct ServerCase : NamedRow {
  std::vector<std::string> options;  // s_server's, beyond the usual
  const char* host;
  Step step;
};

class RealTlsServerTest : public ::testing::TestWithParam<ServerCase> {
 protected:
  void SetUp() override {
    if (std::system("command -v openssl >/dev/null") != 0) {
      GTEST_SKIP() << "openssl not installed";
    }
    std::string folder = (fs::temp_directory_path() / "tls_hello.XXXXXX");
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    const std::string made =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
        "-nodes -subj /CN=localhost -days 1 -keyout " +
        (folder_ / "key.pem").string() + " -out " +
        (folder_ / "cert.pem").string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(made.c_str()), 0) << made;
  }
  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Starts s_server on 127.0.0.1:port_, for one connection.
  void startServer(const std::vector<std::string>& options) {
    port_ = PretendProxies::freePort();
    const std::string cert = (folder_ / "cert.pem").string();
    const std::string key = (folder_ / "key.pem").string();
    std::vector<std::string> command = {
        "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_),
        "-cert",   cert,       "-key",    key,
        "-cert2",  cert,       "-key2",   key,
        "-www",    "-naccept", "1"};
    command.insert(command.end(), options.begin(), options.end());
    server_ = fork();
    if (server_ == 0) {
      const int quiet = open("/dev/null", O_RDWR);
      dup2(quiet, STDIN_FILENO);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }

  // A connection to the server once it listens, within 5 s; or -1.
  int connectToServer() const {
    for (int wait = 0; wait < 500; ++wait) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port_);
      inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        return fd;
      }
      close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  fs::path folder_;
  pid_t server_ = 0;
  std::uint16_t port_ = 0;
};

// What the server sends back to a hello for `host`: read until judged, or
// until it closes or 5 s pass.
Step replyTo(int fd, const char* host) {
  const std::string hello = clientHello(host, countedBytes());
  if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(hello.size())) {
    return Step::kMore;
  }
  const timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ServerHelloReader reader;
  Step step = Step::kMore;
  char buffer[4096];
  while (step == Step::kMore) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    step = reader.feed(std::string_view(buffer, got));
  }
  return step;
}

TEST_P(RealTlsServerTest, Answers) {
  const ServerCase& row = GetParam();
  startServer(row.options);
  const int fd = connectToServer();
  ASSERT_GE(fd, 0) << "s_server did not listen";
  EXPECT_EQ(replyTo(fd, row.host), row.step);
  close(fd);
}

const std::vector<std::string> kServesOther = {"-servername", "other.test",
                                               "-servername_fatal"};
const std::vector<std::string> kServesLocalhost = {"-servername", "localhost",
                                                   "-servername_fatal"};

INSTANTIATE_TEST_SUITE_P(
    Rows, RealTlsServerTest,
    ::testing::Values(
        ServerCase{{"Tls13Or12"}, {}, "localhost", Step::kServerHello},
        ServerCase{{"Tls13Only"}, {"-tls1_3"}, "localhost", Step::kServerHello},
        ServerCase{{"Tls12Only"}, {"-tls1_2"}, "localhost", Step::kServerHello},
        ServerCase{
            {"NameServed"}, kServesLocalhost, "localhost.", Step::kServerHello},
        ServerCase{{"NameNotServed"}, kServesOther, "localhost", Step::kAlert},
        ServerCase{{"AddressSendsNoName"},
                   kServesOther,
                   "127.0.0.1",
                   Step::kServerHello}),
    RowName());

}  // namespace
}  // namespace proxysort

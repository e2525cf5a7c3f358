#include "intake/loader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "intake/text_decoder.h"
#include "intake/word_scan.h"

namespace proxysort {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// The old text-file end mark: nothing after it is input.
constexpr char kEndOfInput = '\x1a';

// Every byte that ends a token, or needs a second look (the zero byte),
// lies at or below the space: one comparison passes all the others.
bool isPlain(char c) { return static_cast<unsigned char>(c) > ' '; }

constexpr std::array<bool, ' ' + 1> makeBoundaryTable() {
  std::array<bool, ' ' + 1> table{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r', kEndOfInput}) {
    table[c] = true;
  }
  return table;
}
constexpr std::array<bool, ' ' + 1> kBoundary = makeBoundaryTable();

bool isBoundary(char c) {
  return !isPlain(c) && kBoundary[static_cast<unsigned char>(c)];
}

// Splits a byte stream that arrives in pieces into tokens, so a token may
// span any number of reads.
class Tokenizer {
 public:
  explicit Tokenizer(EntryTable& table) : table_(table) {}

  // Takes the next piece of input; returns false once 0x1A has ended it, or
  // the table has no room for another token.
  bool feed(std::string_view bytes);
  // Ends the token that the input's end cuts off.
  void finish();

 private:
  bool startToken();
  const char* takeToken(const char* at, const char* end);
  void store(const char* from, const char* to);
  void endToken();

  EntryTable& table_;
  bool inToken_ = false;
  bool storing_ = false;  // no zero byte has ended the token's text yet
};

bool Tokenizer::feed(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    if (isBoundary(*at)) {
      if (*at == kEndOfInput) return false;
      if (inToken_) endToken();
      ++at;
      continue;
    }
    if (!inToken_ && !startToken()) return false;
    at = takeToken(at, end);
  }
  return true;
}

// The first byte at or below the space in [at, end), or `end`. Tokens are
// mostly plain bytes, so it tests eight at a time while eight remain.
const char* skipPlain(const char* at, const char* end) {
  // Runs of zero bytes stop at once, without a word's work per byte.
  if (at != end && !isPlain(*at)) return at;
  if constexpr (kWordScan) {
    for (; end - at >= 8; at += 8) {
      const std::uint64_t low = bytesBelow(loadWord(at), ' ' + 1);
      if (low != 0) return at + firstMarked(low);
    }
  }
  while (at != end && isPlain(*at)) ++at;
  return at;
}

// Takes the token's bytes from `at` up to the next boundary or `end`, and
// returns where it stopped. The text stored ends at the first zero byte.
const char* Tokenizer::takeToken(const char* at, const char* end) {
  const char* stop = at;
  for (;;) {
    stop = skipPlain(stop, end);
    if (stop == end || isBoundary(*stop)) break;
    if (*stop == '\0') {
      store(at, stop);
      storing_ = false;
    }
    ++stop;
  }
  store(at, stop);
  return stop;
}

void Tokenizer::store(const char* from, const char* to) {
  if (storing_) table_.append({from, static_cast<std::size_t>(to - from)});
}

void Tokenizer::finish() {
  if (inToken_) endToken();
}

bool Tokenizer::startToken() {
  if (!table_.beginSlot()) return false;
  inToken_ = storing_ = true;
  return true;
}

void Tokenizer::endToken() {
  table_.endSlot();
  inToken_ = storing_ = false;
}

}  // namespace

void readEntries(ByteSource& in, EntryTable& table) {
  Tokenizer tokenizer(table);
  TextDecoder text(in);
  std::array<char, kReadChunk> buffer;
  for (;;) {
    const std::size_t got = text.read(buffer.data(), buffer.size());
    if (got == 0 || !tokenizer.feed({buffer.data(), got})) break;
  }
  tokenizer.finish();
}

int endEntries(EntryTable& table) {
  if (table.failure() != EntryTable::Failure::kNone || table.passedLimit() ||
      !table.beginSlot()) {
    return -1;
  }
  table.endSlot();
  return table.slotCount() - 1;
}

int loadEntries(ByteSource& in, EntryTable& table) {
  table.clear();
  readEntries(in, table);
  return endEntries(table);
}

}  // namespace proxysort

#include "intake/loader.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace proxysort {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// The old text-file end mark: nothing after it is input.
constexpr char kEndOfInput = '\x1a';

constexpr std::array<bool, 256> makeBoundaryTable() {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r', kEndOfInput}) {
    table[c] = true;
  }
  return table;
}
constexpr std::array<bool, 256> kBoundary = makeBoundaryTable();

bool isBoundary(char c) { return kBoundary[static_cast<unsigned char>(c)]; }

// Splits a byte stream that arrives in pieces into tokens, so a token may
// span any number of reads.
class Tokenizer {
 public:
  explicit Tokenizer(EntryTable& table) : table_(table) {}

  // Takes the next piece of input; returns false once 0x1A has ended it.
  bool feed(std::string_view bytes);
  // Ends the last token and adds the empty slot of the failed final read.
  int finish();

 private:
  void startToken();
  void takeText(std::string_view piece);
  void endToken();

  EntryTable& table_;
  bool inToken_ = false;
  bool stored_ = false;   // the current token has a slot
  bool storing_ = false;  // ...and no zero byte has ended its text yet
};

bool Tokenizer::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == kEndOfInput) return false;
    if (isBoundary(c)) {
      if (inToken_) endToken();
      ++i;
      continue;
    }
    if (!inToken_) startToken();
    std::size_t j = i + 1;
    while (j < bytes.size() && !isBoundary(bytes[j])) ++j;
    takeText(bytes.substr(i, j - i));
    i = j;
  }
  return true;
}

int Tokenizer::finish() {
  if (inToken_) endToken();
  table_.beginSlot();  // at most kMaxTokens are stored, so this slot exists
  table_.endSlot();
  return table_.slotCount() - 1;
}

void Tokenizer::startToken() {
  inToken_ = true;
  table_.countToken();
  stored_ = table_.slotCount() < kMaxTokens && table_.beginSlot();
  storing_ = stored_;
}

void Tokenizer::takeText(std::string_view piece) {
  if (!storing_) return;
  const void* zero = std::memchr(piece.data(), '\0', piece.size());
  if (zero != nullptr) {
    piece = piece.substr(0, static_cast<const char*>(zero) - piece.data());
    storing_ = false;
  }
  table_.append(piece);
}

void Tokenizer::endToken() {
  if (stored_) table_.endSlot();
  inToken_ = stored_ = storing_ = false;
}

}  // namespace

int loadEntries(std::istream& in, EntryTable& table) {
  table.clear();
  Tokenizer tokenizer(table);
  std::array<char, kReadChunk> buffer;
  while (in) {
    in.read(buffer.data(), buffer.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    if (!tokenizer.feed({buffer.data(), got})) break;
  }
  return tokenizer.finish();
}

}  // namespace proxysort

#include "intake/word_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "testing/named_row.h"

namespace proxysort {
namespace {

// One word test beside the byte test it stands for.
struct ScanCase : NamedRow {
  std::function<std::uint64_t(std::uint64_t)> word;
  std::function<bool(unsigned char)> byte;
};

class WordScanTest : public ::testing::TestWithParam<ScanCase> {};

// The first byte that passes, by the word test: 8 when none does.
int firstByWord(const ScanCase& scan, const std::array<unsigned char, 8>& b) {
  std::uint64_t word;
  std::memcpy(&word, b.data(), sizeof word);
  const std::uint64_t mask = scan.word(word);
  return mask == 0 ? 8 : firstMarked(mask);
}

int firstByByte(const ScanCase& scan, const std::array<unsigned char, 8>& b) {
  for (int i = 0; i < 8; ++i) {
    if (scan.byte(b[i])) return i;
  }
  return 8;
}

// Every byte value in every position, behind every byte value in all the
// positions before it and in front of it in all those after: the carries
// and borrows of one byte reach only the bytes above it.
TEST_P(WordScanTest, FindsTheSameFirstByteAsAByteLoop) {
  if (!kWordScan) GTEST_SKIP() << "word scans run on little-endian only";
  const ScanCase& scan = GetParam();
  for (int position = 0; position < 8; ++position) {
    for (int value = 0; value < 256; ++value) {
      for (int other = 0; other < 256; ++other) {
        std::array<unsigned char, 8> bytes;
        bytes.fill(static_cast<unsigned char>(other));
        bytes[position] = static_cast<unsigned char>(value);
        ASSERT_EQ(firstByWord(scan, bytes), firstByByte(scan, bytes))
            << "byte " << value << " at " << position << " among " << other;
      }
    }
  }
}

bool inRange(unsigned char c, int low, int high) {
  return c >= low && c <= high;
}

INSTANTIATE_TEST_SUITE_P(
    Scans, WordScanTest,
    ::testing::Values(
        // The loader's end of a run of plain token bytes.
        ScanCase{{"AtOrBelowSpace"},
                 [](std::uint64_t w) { return bytesBelow(w, ' ' + 1); },
                 [](unsigned char c) { return c <= ' '; }},
        // Screening: the first byte that is neither a digit nor a dot.
        ScanCase{
            {"NotDigitOrDot"},
            [](std::uint64_t w) {
              return bytesBelow(w, '.') | bytesEqual(w, '/') |
                     bytesAbove(w, '9');
            },
            [](unsigned char c) { return !inRange(c, '.', '9') || c == '/'; }},
        // Collection: the end of an address or of a port text.
        ScanCase{
            {"ColonAtOrZero"},
            [](std::uint64_t w) {
              return bytesEqual(w, 0) | bytesEqual(w, ':') | bytesEqual(w, '@');
            },
            [](unsigned char c) { return c == 0 || c == ':' || c == '@'; }}),
    RowName());

}  // namespace
}  // namespace proxysort

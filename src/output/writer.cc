#include "output/writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace proxysort {

namespace {

constexpr std::size_t kMaxSuffix = 8;
// Four fields of "-2147483648", three dots, the suffix and CR LF.
constexpr std::size_t kMaxLine = 4 * 11 + 3 + kMaxSuffix + 2;

// Decimal texts of 0 to 255, the usual fields, to copy instead of computing.
struct SmallNumber {
  char digits[3];
  std::uint8_t size;
};

constexpr std::array<SmallNumber, 256> makeSmallNumbers() {
  std::array<SmallNumber, 256> table{};
  for (int n = 0; n < 256; ++n) {
    SmallNumber& text = table[n];
    if (n >= 100) text.digits[text.size++] = static_cast<char>('0' + n / 100);
    if (n >= 10)
      text.digits[text.size++] = static_cast<char>('0' + n / 10 % 10);
    text.digits[text.size++] = static_cast<char>('0' + n % 10);
  }
  return table;
}
constexpr std::array<SmallNumber, 256> kSmallNumbers = makeSmallNumbers();

char* putNumber(char* at, std::int32_t value) {
  if (value < 0 || value > 255) return std::to_chars(at, at + 11, value).ptr;
  const SmallNumber& text = kSmallNumbers[value];
  std::memcpy(at, text.digits, 3);  // the line buffer has room to spare
  return at + text.size;
}

std::size_t formatLine(const AddressRecord& record, std::string_view suffix,
                       char* line) {
  char* at = putNumber(line, record.a);
  *at++ = '.';
  at = putNumber(at, record.b);
  *at++ = '.';
  at = putNumber(at, record.c);
  *at++ = '.';
  at = putNumber(at, record.d);
  suffix = suffix.substr(0, kMaxSuffix);
  std::memcpy(at, suffix.data(), suffix.size());
  at += suffix.size();
  *at++ = '\r';
  *at++ = '\n';
  return static_cast<std::size_t>(at - line);
}

}  // namespace

// Lines are formatted a batch at a time, away from the writes: the system
// calls in between would leave the formatting code cold for every line.
constexpr int kBatchLines = 128;

bool writeGroup(std::streambuf& out, const RecordTable& records,
                const PortGroup& group) {
  char text[kBatchLines * kMaxLine];
  std::size_t ends[kBatchLines];
  for (const AddressRecord* next = records.begin(); next != records.end();) {
    int lines = 0;
    std::size_t size = 0;
    for (; lines < kBatchLines && next != records.end(); ++lines, ++next) {
      size += formatLine(*next, group.suffix, text + size);
      ends[lines] = size;
    }
    std::size_t begin = 0;
    for (int i = 0; i < lines; ++i) {
      const auto length = static_cast<std::streamsize>(ends[i] - begin);
      if (out.sputn(text + begin, length) != length || out.pubsync() != 0) {
        return false;
      }
      begin = ends[i];
    }
  }
  return true;
}

}  // namespace proxysort

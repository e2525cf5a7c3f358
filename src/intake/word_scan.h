#ifndef PROXYSORT_INTAKE_WORD_SCAN_H_
#define PROXYSORT_INTAKE_WORD_SCAN_H_

// Byte tests on eight bytes at a time, for the scans over token text. Each
// test returns a mask whose lowest set bit marks, exactly, the first byte of
// the word that passes; bits above that one may be false marks. Only on
// little-endian machines (kWordScan) is the first byte in memory the lowest.

#include <bit>
#include <cstdint>
#include <cstring>

namespace proxysort {

inline constexpr bool kWordScan = std::endian::native == std::endian::little;

inline constexpr std::uint64_t kByteOnes = 0x0101010101010101;
inline constexpr std::uint64_t kByteHighs = 0x8080808080808080;

inline std::uint64_t loadWord(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Bytes below `limit`, which must be at most 128.
constexpr std::uint64_t bytesBelow(std::uint64_t word, std::uint8_t limit) {
  return (word - kByteOnes * limit) & ~word & kByteHighs;
}

// Bytes above `limit`, which must be below 128.
constexpr std::uint64_t bytesAbove(std::uint64_t word, std::uint8_t limit) {
  return ((word + kByteOnes * (127 - limit)) | word) & kByteHighs;
}

constexpr std::uint64_t bytesEqual(std::uint64_t word, std::uint8_t value) {
  return bytesBelow(word ^ (kByteOnes * value), 1);
}

// Index of the byte that a non-zero mask marks first.
inline int firstMarked(std::uint64_t mask) {
  return std::countr_zero(mask) / 8;
}

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_WORD_SCAN_H_

#include "grouping/order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace proxysort {

namespace {

bool isByte(std::int32_t field) { return field >= 0 && field <= 255; }

bool allFieldsAreBytes(std::span<const AddressRecord> records) {
  return std::all_of(records.begin(), records.end(), [](const auto& r) {
    return isByte(r.a) && isByte(r.b) && isByte(r.c) && isByte(r.d);
  });
}

std::uint32_t packKey(const AddressRecord& r) {
  return static_cast<std::uint32_t>(r.a) << 24 |
         static_cast<std::uint32_t>(r.b) << 16 |
         static_cast<std::uint32_t>(r.c) << 8 | static_cast<std::uint32_t>(r.d);
}

AddressRecord unpackKey(std::uint32_t key) {
  return {static_cast<std::int32_t>(key >> 24),
          static_cast<std::int32_t>(key >> 16 & 255),
          static_cast<std::int32_t>(key >> 8 & 255),
          static_cast<std::int32_t>(key & 255)};
}

constexpr int kKeyBytes = 4;
using Counts = std::array<std::array<int, 256>, kKeyBytes>;

int digit(std::uint32_t key, int byte) { return key >> (8 * byte) & 255; }

// Turns each byte's counts into where its keys start, highest byte first.
void toDescendingOffsets(Counts& counts) {
  for (std::array<int, 256>& count : counts) {
    int next = 0;
    for (int value = 255; value >= 0; --value) {
      const int size = count[value];
      count[value] = next;
      next += size;
    }
  }
}

void scatter(const std::uint32_t* from, int count, int byte,
             std::array<int, 256>& offset, std::uint32_t* to) {
  for (int i = 0; i < count; ++i) {
    to[offset[digit(from[i], byte)]++] = from[i];
  }
}

// Plain IPv4 addresses fit one 32-bit key each, whose order is the records'
// order. A stable pass per key byte, lowest first, sorts them without a
// single comparison; the last pass writes the records back.
void orderAsKeys(std::span<AddressRecord> records, std::uint32_t* keys) {
  const int count = static_cast<int>(records.size());
  AddressRecord* const record = records.data();
  std::uint32_t* const spare = keys + count;
  Counts counts{};
  for (int i = 0; i < count; ++i) {
    keys[i] = packKey(record[i]);
    for (int byte = 0; byte < kKeyBytes; ++byte) {
      ++counts[byte][digit(keys[i], byte)];
    }
  }
  toDescendingOffsets(counts);
  scatter(keys, count, 0, counts[0], spare);
  scatter(spare, count, 1, counts[1], keys);
  scatter(keys, count, 2, counts[2], spare);
  for (int i = 0; i < count; ++i) {
    record[counts[3][digit(spare[i], 3)]++] = unpackKey(spare[i]);
  }
}

}  // namespace

void orderGroup(std::span<AddressRecord> records, std::uint32_t* scratch) {
  if (allFieldsAreBytes(records)) {
    orderAsKeys(records, scratch);
  } else {
    std::sort(records.begin(), records.end(), std::greater<>());
  }
}

int dropRepeats(std::span<AddressRecord> ordered) {
  return static_cast<int>(std::unique(ordered.begin(), ordered.end()) -
                          ordered.begin());
}

}  // namespace proxysort

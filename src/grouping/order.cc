#include "grouping/order.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace proxysort {

namespace {

bool isByte(std::int32_t field) { return field >= 0 && field <= 255; }

bool allFieldsAreBytes(const RecordTable& records) {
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

// Plain IPv4 addresses fit one 32-bit key each, whose order is the
// records' order, so the sort moves and compares a quarter of the bytes.
void orderAsKeys(RecordTable& records, std::uint32_t* keys) {
  const int count = records.count();
  AddressRecord* record = records.begin();
  for (int i = 0; i < count; ++i) keys[i] = packKey(record[i]);
  std::sort(keys, keys + count, std::greater<>());
  for (int i = 0; i < count; ++i) record[i] = unpackKey(keys[i]);
}

}  // namespace

void orderGroup(RecordTable& records) {
  if (allFieldsAreBytes(records)) {
    orderAsKeys(records, records.scratch());
  } else {
    std::sort(records.begin(), records.end(), std::greater<>());
  }
}

}  // namespace proxysort

#include "grouping/order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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

// Keys kept in the first quarter of the records' own storage, which holds
// four keys per record: one scratch array less to fault in. Bytes are
// copied, so the records' storage is only ever read and written as bytes.
class KeysInRecords {
 public:
  explicit KeysInRecords(AddressRecord* records)
      : bytes_(reinterpret_cast<unsigned char*>(records)) {}
  std::uint32_t get(int i) const {
    std::uint32_t key;
    std::memcpy(&key, bytes_ + sizeof key * i, sizeof key);
    return key;
  }
  void set(int i, std::uint32_t key) {
    std::memcpy(bytes_ + sizeof key * i, &key, sizeof key);
  }

 private:
  unsigned char* bytes_;
};

template <typename From, typename To>
void scatter(const From& from, int count, int byte,
             std::array<int, 256>& offset, To& to) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t key = from.get(i);
    to.set(offset[digit(key, byte)]++, key);
  }
}

struct KeyArray {
  std::uint32_t get(int i) const { return keys[i]; }
  void set(int i, std::uint32_t key) { keys[i] = key; }
  std::uint32_t* keys;
};

// Plain IPv4 addresses fit one 32-bit key each, whose order is the records'
// order. A stable pass per key byte, lowest first, sorts them without a
// single comparison; the last pass writes the records back.
void orderAsKeys(RecordTable& records, std::uint32_t* scratch) {
  const int count = records.count();
  AddressRecord* const record = records.begin();
  KeysInRecords packed(record);
  KeyArray spare{scratch};
  Counts counts{};
  // Key i overwrites bytes of record i / 4, which has been read by then.
  for (int i = 0; i < count; ++i) {
    const std::uint32_t key = packKey(record[i]);
    packed.set(i, key);
    for (int byte = 0; byte < kKeyBytes; ++byte) {
      ++counts[byte][digit(key, byte)];
    }
  }
  toDescendingOffsets(counts);
  scatter(packed, count, 0, counts[0], spare);
  scatter(spare, count, 1, counts[1], packed);
  scatter(packed, count, 2, counts[2], spare);
  // The packed keys are spent, so the records may take their bytes back.
  for (int i = 0; i < count; ++i) {
    record[counts[3][digit(scratch[i], 3)]++] = unpackKey(scratch[i]);
  }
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

#ifndef PROXYSORT_INTAKE_ENTRY_TABLE_H_
#define PROXYSORT_INTAKE_ENTRY_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace proxysort {

inline constexpr int kEntryCapacity = 100'000;
inline constexpr int kEntryWidth = 1000;

// Room for tokens: one slot stays for the read that finds the end of input.
inline constexpr int kMaxTokens = kEntryCapacity - 1;
// Longest token text kept; the terminating zero takes the last byte.
inline constexpr int kMaxTokenBytes = kEntryWidth - 1;
// Zero bytes kept after the last slot, so a reader may load a whole word
// from any position of any slot's text without leaving written storage.
inline constexpr int kSlotPadding = 8;

// One loaded token: zero-terminated text inside the table's storage.
// A slot whose first byte is zero is empty; emptying writes that zero.
using EntrySlot = char*;

inline bool isEmpty(const char* slot) { return slot[0] == '\0'; }
inline void empty(EntrySlot slot) { slot[0] = '\0'; }

// The loaded tokens, stored back to back as zero-terminated texts in storage
// reserved once for kEntryCapacity slots of kEntryWidth bytes. Pages that no
// token reaches are never touched, so memory follows the input's size.
class EntryTable {
 public:
  // Bytes of storage a table lays itself out in.
  static const std::size_t kStorageBytes;

  // Lays the table out in `storage`: kStorageBytes bytes, aligned to 8, that
  // it uses without owning them.
  explicit EntryTable(std::byte* storage);

  // Slot `index`, from 0 to slotCount() - 1; other indices are invalid.
  EntrySlot slot(int index) { return text_ + start_[-1 - index]; }
  const char* slot(int index) const { return text_ + start_[-1 - index]; }
  int slotCount() const { return slots_; }

  // The first byte of storage past the last slot's text and padding,
  // aligned to 8: from there to the end of the storage nothing is used
  // until the next slot begins.
  std::byte* unusedStorage() const;

  // Forgets every slot and the token count; the storage is kept.
  void clear();
  // Starts a new, empty slot after the last one. Returns false, changing
  // nothing, when all kEntryCapacity slots are in use.
  bool beginSlot() {
    if (slots_ == kEntryCapacity) return false;
    start_[-1 - slots_++] = end_;
    return true;
  }
  // Adds to the newest slot's text as much of `bytes` as fits within
  // kMaxTokenBytes; the rest is dropped. Only between beginSlot and endSlot.
  void append(std::string_view bytes) {
    const std::size_t room = kMaxTokenBytes - (end_ - start_[-slots_]);
    const std::size_t size = bytes.size() < room ? bytes.size() : room;
    std::memcpy(text_ + end_, bytes.data(), size);
    end_ += static_cast<std::uint32_t>(size);
  }
  // Ends the newest slot's text with its zero byte, and renews the padding.
  void endSlot() {
    text_[end_++] = '\0';
    std::memset(text_ + end_, 0, kSlotPadding);
  }

  // Tokens the input held, those beyond kMaxTokens included.
  std::uint64_t tokenCount() const { return tokenCount_; }
  void countToken() { ++tokenCount_; }

 private:
  // Where each slot's text starts, slot 0 last: the index grows down from
  // the text as the text grows up, so a small input touches one short
  // stretch of memory, often a single huge page.
  std::uint32_t* start_;  // one past slot 0's entry
  char* text_;
  std::uint32_t end_ = 0;
  int slots_ = 0;
  std::uint64_t tokenCount_ = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_ENTRY_TABLE_H_

#ifndef PROXYSORT_INTAKE_ENTRY_TABLE_H_
#define PROXYSORT_INTAKE_ENTRY_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/table_storage.h"

namespace proxysort {

// Room a slot takes at most: its text and the zero byte that ends it.
inline constexpr int kEntryWidth = 1000;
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

// The loaded tokens, stored back to back as zero-terminated texts, and where
// each starts. Both grow as tokens come, in memory asked for as it is
// needed, so memory follows the input's size and bounds the count.
class EntryTable {
 public:
  // Most bytes of text a table holds: slots start at 32-bit offsets.
  static constexpr std::size_t kMaxTextBytes = UINT32_MAX;

  enum class Failure {
    kNone,
    kMemory,  // the storage refused to grow; its owner knows why
    kLimit,   // the text would pass the table's limit of text bytes
  };

  // Lays the table out in `text` (the tokens) and `starts` (where each
  // starts), which it grows but does not own; holds at most `maxTextBytes`
  // bytes of text, at most kMaxTextBytes.
  EntryTable(TableStorage& text, TableStorage& starts,
             std::size_t maxTextBytes = kMaxTextBytes);

  // Slot `index`, from 0 to slotCount() - 1; other indices are invalid.
  EntrySlot slot(int index) { return text_ + starts_[index]; }
  const char* slot(int index) const { return text_ + starts_[index]; }
  int slotCount() const { return slots_; }

  // Forgets every slot; the storage is kept.
  void clear();
  // Starts a new, empty slot after the last one, with room for its longest
  // text. Returns false, changing nothing, when that room cannot be had;
  // failure() then says why.
  bool beginSlot() {
    if ((slots_ == startCapacity_ || textCapacity_ - end_ < kSlotRoom) &&
        !makeRoom()) {
      return false;
    }
    starts_[slots_++] = end_;
    return true;
  }
  // Adds to the newest slot's text as much of `bytes` as fits within
  // kMaxTokenBytes; the rest is dropped. Only between beginSlot and endSlot.
  void append(std::string_view bytes) {
    const std::size_t room = kMaxTokenBytes - (end_ - starts_[slots_ - 1]);
    const std::size_t size = bytes.size() < room ? bytes.size() : room;
    std::memcpy(text_ + end_, bytes.data(), size);
    end_ += size;
  }
  // Ends the newest slot's text with its zero byte, and renews the padding.
  void endSlot() {
    text_[end_++] = '\0';
    std::memset(text_ + end_, 0, kSlotPadding);
  }

  // Why the last beginSlot failed; kNone when none did.
  Failure failure() const { return failure_; }
  // Whether the text, zero bytes included, passes the table's limit (then
  // failure() is kLimit). Asked once the last slot has ended.
  bool passedLimit();

  // Writes `text` into slot `first` in place of the texts of slots `first`
  // to `first + count - 1`, which lie back to back, and leaves the others
  // empty. False, changing nothing, when `text` and its zero byte do not
  // fit where those texts and their zero bytes lie. Only on a complete
  // table; the slots must exist.
  bool joinSlots(int first, int count, std::string_view text);

  // `size` bytes of the text's storage past the text and its padding,
  // aligned to 8, for another table: a small run's tables then lie in one
  // short stretch of memory. nullptr when the storage refuses them. Only
  // once the text is complete; the bytes stay valid until the next call.
  std::byte* growTail(std::size_t size);

 private:
  static constexpr std::size_t kSlotRoom = kEntryWidth + kSlotPadding;

  bool makeRoom();
  bool growText();
  bool growStarts();

  TableStorage& textStorage_;
  TableStorage& startStorage_;
  std::size_t maxTextBytes_;
  char* text_ = nullptr;
  std::uint32_t* starts_ = nullptr;
  std::size_t end_ = 0;  // where the next text byte goes
  std::size_t textCapacity_ = 0;
  int slots_ = 0;
  int startCapacity_ = 0;
  Failure failure_ = Failure::kNone;
};

// The storage of `table` past its text, as storage for another table.
class TextTail : public TableStorage {
 public:
  explicit TextTail(EntryTable& table) : table_(table) {}
  std::byte* grow(std::size_t size) override { return table_.growTail(size); }

 private:
  EntryTable& table_;
};

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_ENTRY_TABLE_H_

#include "intake/entry_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace proxysort {

namespace {
// Where a table starts: a list of a few thousand entries fits.
constexpr std::size_t kFirstTextBytes = std::size_t{64} << 10;
constexpr int kFirstSlots = 4096;
}  // namespace

EntryTable::EntryTable(TableStorage& text, TableStorage& starts,
                       std::size_t maxTextBytes)
    : textStorage_(text),
      startStorage_(starts),
      maxTextBytes_(std::min(maxTextBytes, kMaxTextBytes)) {}

void EntryTable::clear() {
  end_ = 0;
  slots_ = 0;
  failure_ = Failure::kNone;
}

bool EntryTable::makeRoom() {
  if (textCapacity_ - end_ < kSlotRoom && !growText()) return false;
  return slots_ < startCapacity_ || growStarts();
}

// Each step adds half the size again, so growing costs a fixed share of the
// work however large the table gets, and asks for little more than it uses.
bool EntryTable::growText() {
  // The room is asked for whole: the next slot's text may reach its end,
  // past the limit, which passedLimit() then tells exactly. No slot starts
  // past the limit, so every start fits 32 bits.
  if (end_ >= maxTextBytes_) {
    failure_ = Failure::kLimit;
    return false;
  }
  const std::size_t needed = end_ + kSlotRoom;
  const std::size_t size = std::min(
      maxTextBytes_ + kSlotRoom,
      std::max({needed, textCapacity_ + textCapacity_ / 2, kFirstTextBytes}));
  std::byte* text = textStorage_.grow(size);
  if (text == nullptr) {
    failure_ = Failure::kMemory;
    return false;
  }
  text_ = reinterpret_cast<char*>(text);
  textCapacity_ = size;
  return true;
}

std::byte* EntryTable::growTail(std::size_t size) {
  const std::size_t tail = (end_ + kSlotPadding + 7) / 8 * 8;
  if (tail + size > textCapacity_) {
    std::byte* text = textStorage_.grow(tail + size);
    if (text == nullptr) return nullptr;
    text_ = reinterpret_cast<char*>(text);
    textCapacity_ = tail + size;
  }
  return reinterpret_cast<std::byte*>(text_ + tail);
}

bool EntryTable::passedLimit() {
  if (end_ > maxTextBytes_) failure_ = Failure::kLimit;
  return end_ > maxTextBytes_;
}

bool EntryTable::growStarts() {
  // Slots hold a byte at least, so the text's limit keeps their count far
  // below the int's; the sum is taken wide all the same.
  const int slots = static_cast<int>(std::min<std::int64_t>(
      INT32_MAX,
      std::max<std::int64_t>(
          kFirstSlots, std::int64_t{startCapacity_} + startCapacity_ / 2)));
  if (slots == startCapacity_) {
    failure_ = Failure::kLimit;
    return false;
  }
  std::byte* starts =
      startStorage_.grow(static_cast<std::size_t>(slots) * sizeof *starts_);
  if (starts == nullptr) {
    failure_ = Failure::kMemory;
    return false;
  }
  starts_ = reinterpret_cast<std::uint32_t*>(starts);
  startCapacity_ = slots;
  return true;
}

bool EntryTable::joinSlots(int first, int count, std::string_view text) {
  const int last = first + count - 1;
  const std::size_t end = starts_[last] + std::strlen(slot(last)) + 1;
  const std::size_t begin = starts_[first];
  if (text.size() + 1 > end - begin) return false;
  std::memmove(text_ + begin, text.data(), text.size());
  text_[begin + text.size()] = '\0';
  // The other slots start at the new text's zero byte: empty.
  for (int i = first + 1; i <= last; ++i) {
    starts_[i] = static_cast<std::uint32_t>(begin + text.size());
  }
  return true;
}

}  // namespace proxysort

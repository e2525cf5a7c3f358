#include "output/writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace proxysort {

namespace {

// The longest text before the address, and after it: what a format puts
// between the address and the port, the port, what follows it, and CR LF.
constexpr std::size_t kMaxHead = 16;
constexpr std::size_t kMaxSuffix = 32;
// Four fields of "-2147483648", three dots, and the rest.
constexpr std::size_t kMaxLine = kMaxHead + 4 * 11 + 3 + kMaxSuffix;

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

std::size_t formatLine(const AddressRecord& record, std::string_view head,
                       std::string_view suffix, char* line) {
  // Most lists have no head: no call for it.
  if (!head.empty()) std::memcpy(line, head.data(), head.size());
  char* at = putNumber(line + head.size(), record.a);
  *at++ = '.';
  at = putNumber(at, record.b);
  *at++ = '.';
  at = putNumber(at, record.c);
  *at++ = '.';
  at = putNumber(at, record.d);
  std::memcpy(at, suffix.data(), suffix.size());
  at += suffix.size();
  return static_cast<std::size_t>(at - line);
}

// Lines are formatted a batch at a time, away from the writes: the system
// calls in between would leave the formatting code cold for every line.
constexpr int kBatchLines = 128;

struct Batch {
  char text[kBatchLines * kMaxLine];
  std::size_t ends[kBatchLines];  // where each line's text ends
  int lines = 0;
};

// Formats records from `next` on into `batch` until it is full or `end` is
// reached; returns the first record left out.
const AddressRecord* formatBatch(const AddressRecord* next,
                                 const AddressRecord* end,
                                 std::string_view head, std::string_view suffix,
                                 Batch& batch) {
  std::size_t size = 0;
  for (batch.lines = 0; batch.lines < kBatchLines && next != end; ++next) {
    size += formatLine(*next, head, suffix, batch.text + size);
    batch.ends[batch.lines++] = size;
  }
  return next;
}

// Hands each line to `out` in one piece; false at the first line refused.
bool writeBatch(ByteSink& out, const Batch& batch) {
  std::size_t begin = 0;
  for (int i = 0; i < batch.lines; ++i) {
    if (!out.write({batch.text + begin, batch.ends[i] - begin})) return false;
    begin = batch.ends[i];
  }
  return true;
}

}  // namespace

bool writeGroup(ByteSink& out, std::span<const AddressRecord> records,
                std::uint16_t port, const LineShape& shape) {
  // What follows every address of the group, made once: the format's text
  // around the port, and CR LF.
  char suffix[kMaxSuffix];
  char* at = suffix;
  const auto put = [&](std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  put(shape.between);
  at = std::to_chars(at, suffix + kMaxSuffix, port).ptr;
  put(shape.tail);
  put("\r\n");
  const std::string_view suffixText(suffix,
                                    static_cast<std::size_t>(at - suffix));
  Batch batch;
  const AddressRecord* const end = records.data() + records.size();
  for (const AddressRecord* next = records.data(); next != end;) {
    next = formatBatch(next, end, shape.head, suffixText, batch);
    if (!writeBatch(out, batch)) return false;
  }
  return true;
}

// Lists that carry times are those of proxies tried over the network, which
// takes far longer than any formatting: a line at a time.
bool writeTimedGroup(ByteSink& out, std::span<const AddressRecord> records,
                     std::span<const std::uint32_t> ms, std::uint16_t port,
                     const LineShape& shape) {
  char line[kMaxLine + 16];
  for (std::size_t i = 0; i < records.size(); ++i) {
    char suffix[kMaxSuffix + 16];
    char* at = suffix;
    const auto put = [&](std::string_view text) {
      std::memcpy(at, text.data(), text.size());
      at += text.size();
    };
    put(shape.between);
    at = std::to_chars(at, suffix + sizeof suffix, port).ptr;
    put(shape.timeLead);
    at = std::to_chars(at, suffix + sizeof suffix, ms[i]).ptr;
    put(shape.tail);
    put("\r\n");
    const std::size_t size =
        formatLine(records[i], shape.head,
                   {suffix, static_cast<std::size_t>(at - suffix)}, line);
    if (!out.write({line, size})) return false;
  }
  return true;
}

namespace {

// Times go only where the shape has a place for them.
bool writeLines(ByteSink& out, const GroupLines& group,
                const LineShape& shape) {
  return group.ms.empty() || shape.timeLead.empty()
             ? writeGroup(out, group.records, group.port, shape)
             : writeTimedGroup(out, group.records, group.ms, group.port, shape);
}

// A sink that only counts: the size of a list is what writing it takes.
class CountingSink : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    bytes_ += bytes.size();
    return true;
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::uint64_t bytes_ = 0;
};

}  // namespace

bool writeList(ByteSink& out, std::span<const GroupLines> groups,
               ListFormat format, const LineShape& shape) {
  std::size_t last = groups.size();  // the last group with a line
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!groups[g].records.empty()) last = g;
  }
  const bool empty = last == groups.size();
  const std::string_view header =
      headerOf(format, !shape.timeLead.empty(), empty);
  if (!header.empty() && !out.write(header)) return false;
  if (empty) return true;
  for (std::size_t g = 0; g < last; ++g) {
    if (!writeLines(out, groups[g], shape)) return false;
  }
  // The list's last line, alone where its tail differs.
  GroupLines group = groups[last];
  if (shape.lastTail != shape.tail) {
    const std::size_t rest = group.records.size() - 1;
    GroupLines lastLine = {
        group.records.subspan(rest), group.port,
        group.ms.empty() ? group.ms : group.ms.subspan(rest)};
    group.records = group.records.first(rest);
    if (!group.ms.empty()) group.ms = group.ms.first(rest);
    LineShape lastShape = shape;
    lastShape.tail = shape.lastTail;
    if (!writeLines(out, group, shape) ||
        !writeLines(out, lastLine, lastShape)) {
      return false;
    }
  } else if (!writeLines(out, group, shape)) {
    return false;
  }
  const std::string_view footer = footerOf(format);
  return footer.empty() || out.write(footer);
}

std::uint64_t listBytes(std::span<const GroupLines> groups, ListFormat format,
                        const LineShape& shape) {
  CountingSink counter;
  writeList(counter, groups, format, shape);
  return counter.bytes();
}

}  // namespace proxysort

#include "output/writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "check/check_rules.h"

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
  // around the port, and the line end.
  char suffix[kMaxSuffix];
  char* at = suffix;
  const auto put = [&](std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  put(shape.between);
  at = std::to_chars(at, suffix + kMaxSuffix, port).ptr;
  put(shape.tail);
  put(shape.lineEnd);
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

namespace {

template <typename T>
T valueAt(std::span<const T> column, std::size_t i, T otherwise) {
  return column.empty() ? otherwise : column[i];
}

LineRecord lineOf(const GroupLines& group, std::size_t i,
                  const ListLayout& layout) {
  LineRecord line;
  line.address = group.records[i];
  line.port = valueAt(group.ports, i, group.port);
  line.kind = !group.kinds.empty()       ? checkKindName(group.kinds[i])
              : !group.kindNames.empty() ? group.kindNames[i]
                                         : layout.scheme;
  line.ms = valueAt<std::uint32_t>(group.ms, i, 0);
  line.anonymity = valueAt<std::string_view>(group.anonymity, i, "");
  line.country = valueAt<std::string_view>(group.country, i, "");
  line.user = valueAt<std::string_view>(group.user, i, "");
  line.password = valueAt<std::string_view>(group.password, i, "");
  return line;
}

// Lines that say more than the group's address and port: each made alone.
// Such lists are those of proxies tried over the network, which takes far
// longer than any formatting.
bool writeEachLine(ByteSink& out, const GroupLines& group,
                   const ListLayout& layout, bool endsList) {
  std::string text;
  for (std::size_t i = 0; i < group.records.size(); ++i) {
    text.clear();
    const bool last = endsList && i + 1 == group.records.size();
    appendLine(layout, lineOf(group, i, layout), last, &text);
    if (!out.write(text)) return false;
  }
  return true;
}

// A group of lines that say its address and port alone, in the shape
// writeGroup writes fast; the list's last line alone where its tail
// differs.
bool writeShapedGroup(ByteSink& out, const GroupLines& group,
                      const ListLayout& layout, bool endsList) {
  LineShape shape = lineShapeOf(layout.format, layout.scheme, layout.lineEnd);
  std::span<const AddressRecord> records = group.records;
  if (!endsList || shape.lastTail == shape.tail) {
    return writeGroup(out, records, group.port, shape);
  }
  if (!writeGroup(out, records.first(records.size() - 1), group.port, shape)) {
    return false;
  }
  shape.tail = shape.lastTail;
  return writeGroup(out, records.last(1), group.port, shape);
}

bool writeLines(ByteSink& out, const GroupLines& group,
                const ListLayout& layout, bool endsList) {
  const bool shaped = layout.fields.none() && group.ports.empty() &&
                      group.kinds.empty() && group.kindNames.empty() &&
                      group.user.empty();
  return shaped ? writeShapedGroup(out, group, layout, endsList)
                : writeEachLine(out, group, layout, endsList);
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
               const ListLayout& layout) {
  std::size_t last = groups.size();  // the last group with a line
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!groups[g].records.empty()) last = g;
  }
  const bool empty = last == groups.size();
  const std::string header =
      headerOf(layout.format, layout.fields, empty, layout.lineEnd);
  if (!header.empty() && !out.write(header)) return false;
  if (empty) return true;
  for (std::size_t g = 0; g <= last; ++g) {
    if (!writeLines(out, groups[g], layout, g == last)) return false;
  }
  const std::string footer = footerOf(layout.format, layout.lineEnd);
  return footer.empty() || out.write(footer);
}

std::uint64_t listBytes(std::span<const GroupLines> groups,
                        const ListLayout& layout) {
  CountingSink counter;
  writeList(counter, groups, layout);
  return counter.bytes();
}

}  // namespace proxysort

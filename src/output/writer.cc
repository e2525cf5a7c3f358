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

namespace {

// A line's suffix with a kind and a time besides: room for the longest,
// json's `","port":65535,"kind":"socks5","ms":4294967295},` and CR LF.
constexpr std::size_t kMaxFullSuffix = 96;

// One line formatted alone: `ms`, when given, after shape.timeLead.
bool writeOneLine(ByteSink& out, const AddressRecord& record,
                  std::uint16_t port, const std::uint32_t* ms,
                  const LineShape& shape) {
  char suffix[kMaxFullSuffix];
  char* at = suffix;
  const auto put = [&](std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  put(shape.between);
  at = std::to_chars(at, suffix + sizeof suffix, port).ptr;
  if (ms != nullptr) {
    put(shape.timeLead);
    at = std::to_chars(at, suffix + sizeof suffix, *ms).ptr;
  }
  put(shape.tail);
  put("\r\n");
  char line[kMaxHead + 4 * 11 + 3 + kMaxFullSuffix];
  const std::size_t size =
      formatLine(record, shape.head,
                 {suffix, static_cast<std::size_t>(at - suffix)}, line);
  return out.write({line, size});
}

}  // namespace

// Lists that carry times are those of proxies tried over the network, which
// takes far longer than any formatting: a line at a time.
bool writeTimedGroup(ByteSink& out, std::span<const AddressRecord> records,
                     std::span<const std::uint32_t> ms, std::uint16_t port,
                     const LineShape& shape) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!writeOneLine(out, records[i], port, &ms[i], shape)) return false;
  }
  return true;
}

namespace {

// Lines that each say their proxy's kind, in its kind's shape.
bool writeKindedGroup(ByteSink& out, const GroupLines& group,
                      const ListShape& shape) {
  for (std::size_t i = 0; i < group.records.size(); ++i) {
    const LineShape& line =
        shape.lines[static_cast<std::size_t>(group.kinds[i])];
    const bool timed = !group.ms.empty() && !line.timeLead.empty();
    if (!writeOneLine(out, group.records[i], group.port,
                      timed ? &group.ms[i] : nullptr, line)) {
      return false;
    }
  }
  return true;
}

// Times go only where the shape has a place for them.
bool writeLines(ByteSink& out, const GroupLines& group,
                const ListShape& shape) {
  if (!group.kinds.empty()) return writeKindedGroup(out, group, shape);
  const LineShape& line = shape.lines[0];
  return group.ms.empty() || line.timeLead.empty()
             ? writeGroup(out, group.records, group.port, line)
             : writeTimedGroup(out, group.records, group.ms, group.port, line);
}

// `shape` with every line's tail that of the list's last line.
ListShape lastLineShape(const ListShape& shape) {
  ListShape last = shape;
  for (LineShape& line : last.lines) line.tail = line.lastTail;
  return last;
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
               ListFormat format, const ListShape& shape) {
  std::size_t last = groups.size();  // the last group with a line
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!groups[g].records.empty()) last = g;
  }
  const bool empty = last == groups.size();
  const LineShape& first = shape.lines[0];
  const std::string_view header =
      headerOf(format, !first.timeLead.empty(), empty, shape.kindColumn);
  if (!header.empty() && !out.write(header)) return false;
  if (empty) return true;
  for (std::size_t g = 0; g < last; ++g) {
    if (!writeLines(out, groups[g], shape)) return false;
  }
  // The list's last line, alone where its tail differs.
  GroupLines group = groups[last];
  if (first.lastTail != first.tail) {
    const std::size_t rest = group.records.size() - 1;
    const auto tailOf = [rest](auto span) {
      return span.empty() ? span : span.subspan(rest);
    };
    const auto headOf = [rest](auto span) {
      return span.empty() ? span : span.first(rest);
    };
    const GroupLines lastLine = {tailOf(group.records), group.port,
                                 tailOf(group.ms), tailOf(group.kinds)};
    group = {headOf(group.records), group.port, headOf(group.ms),
             headOf(group.kinds)};
    if (!writeLines(out, group, shape) ||
        !writeLines(out, lastLine, lastLineShape(shape))) {
      return false;
    }
  } else if (!writeLines(out, group, shape)) {
    return false;
  }
  const std::string_view footer = footerOf(format);
  return footer.empty() || out.write(footer);
}

std::uint64_t listBytes(std::span<const GroupLines> groups, ListFormat format,
                        const ListShape& shape) {
  CountingSink counter;
  writeList(counter, groups, format, shape);
  return counter.bytes();
}

}  // namespace proxysort

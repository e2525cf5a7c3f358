#include "fuzz/check_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/proxy_list.h"
#include "intake/loader.h"
#include "intake/text_decoder.h"
#include "testing/memory_stream.h"
#include "testing/owned_table.h"

namespace proxysort {

namespace {

// Reserved once: a fuzzer calls this hundreds of thousands of times.
EntryTable& entryTable() {
  static EntryTable* table = new OwnedTable<EntryTable>;
  return *table;
}

RecordTable& recordTable() {
  static RecordTable* table = new OwnedTable<RecordTable>;
  return *table;
}

std::string sortList(std::string_view input) {
  StringSource in{std::string(input)};
  const int lastSlot = loadEntries(in, entryTable());
  StringSink out;
  ListCounts counts;
  // A sink in memory never refuses a line.
  writeProxyList(entryTable(), lastSlot, PortTable(kDefaultGroups), false,
                 recordTable(), out, &counts);
  return out.str();
}

struct Line {
  std::array<std::int64_t, 4> address;
  int group;  // index into kDefaultGroups
};

// Reads a decimal field without leading zeros; advances `text`.
bool readField(std::string_view& text, std::int64_t& value) {
  std::size_t n = 0;
  value = 0;
  while (n < text.size() && n < 11 && text[n] >= '0' && text[n] <= '9') {
    value = value * 10 + (text[n++] - '0');
  }
  if (n == 0 || (n > 1 && text[0] == '0') || value > INT32_MAX) return false;
  text.remove_prefix(n);
  return true;
}

bool parseLine(std::string_view text, Line& line) {
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (text.empty() || text[0] != '.') return false;
      text.remove_prefix(1);
    }
    if (!readField(text, line.address[i])) return false;
  }
  if (text.size() < 3 || text[0] != ':' || !text.ends_with("\r\n")) {
    return false;
  }
  const std::string_view port = text.substr(1, text.size() - 3);
  for (int g = 0; g < static_cast<int>(kDefaultGroups.size()); ++g) {
    if (port == std::to_string(kDefaultGroups[g].port)) {
      line.group = g;
      return true;
    }
  }
  return false;
}

// Checks the shape and order of every line.
std::string checkLines(const std::string& output) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos) return "last line has no line end";
    Line line;
    const std::string_view text(output.data() + start, end + 1 - start);
    if (!parseLine(text, line)) return "bad line: " + std::string(text);
    if (!lines.empty()) {
      const Line& last = lines.back();
      if (line.group < last.group) return "groups out of order";
      if (line.group == last.group && line.address > last.address) {
        return "addresses out of order at: " + std::string(text);
      }
    }
    lines.push_back(line);
    start = end + 1;
  }
  return "";
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

std::vector<std::string_view> splitTokens(std::string_view input) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < input.size()) {
    if (isSpace(input[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < input.size() && !isSpace(input[j])) ++j;
    tokens.push_back(input.substr(i, j - i));
    i = j;
  }
  return tokens;
}

// The text the tokens are read from: the input after its mark, if any.
std::string decoded(std::string_view input) {
  StringSource in{std::string(input)};
  TextDecoder decoder(in);
  std::string text;
  std::array<char, 4096> buffer;
  for (std::size_t got; (got = decoder.read(buffer.data(), buffer.size()));) {
    text.append(buffer.data(), got);
  }
  return text;
}

}  // namespace

std::string checkProxyList(std::string_view input) {
  const std::string output = sortList(input);
  if (std::string broken = checkLines(output); !broken.empty()) return broken;
  if (sortList(output) != output) return "own output does not come back";

  const std::string text = decoded(input);
  if (text.find('\x1a') != std::string::npos) return "";
  std::vector<std::string_view> tokens = splitTokens(text);
  if (tokens.size() > static_cast<std::size_t>(kMaxTokens)) return "";
  std::reverse(tokens.begin(), tokens.end());
  // Behind a UTF-8 mark, which is skipped, the text is read as it stands,
  // whatever its first token begins with.
  std::string reversed = "\xEF\xBB\xBF";
  for (std::string_view token : tokens) {
    reversed.append(token);
    reversed += '\n';
  }
  if (sortList(reversed) != output) return "reversed tokens give other list";
  return "";
}

}  // namespace proxysort

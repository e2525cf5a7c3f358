#include "output/writer.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace proxysort {

namespace {

constexpr std::size_t kMaxSuffix = 8;
// Four fields of "-2147483648", three dots, the suffix and CR LF.
constexpr std::size_t kMaxLine = 4 * 11 + 3 + kMaxSuffix + 2;

char* putNumber(char* at, std::int32_t value) {
  return std::to_chars(at, at + 11, value).ptr;
}

std::size_t formatLine(const AddressRecord& record, std::string_view suffix,
                       char* line) {
  char* at = putNumber(line, record.a);
  *at++ = '.';
  at = putNumber(at, record.b);
  *at++ = '.';
  at = putNumber(at, record.c);
  *at++ = '.';
  at = putNumber(at, record.d);
  suffix = suffix.substr(0, kMaxSuffix);
  std::memcpy(at, suffix.data(), suffix.size());
  at += suffix.size();
  *at++ = '\r';
  *at++ = '\n';
  return static_cast<std::size_t>(at - line);
}

}  // namespace

void writeGroup(std::ostream& out, const RecordTable& records,
                const PortGroup& group) {
  char line[kMaxLine];
  for (const AddressRecord& record : records) {
    const std::size_t size = formatLine(record, group.suffix, line);
    if (!out.write(line, static_cast<std::streamsize>(size)).flush()) return;
  }
}

}  // namespace proxysort

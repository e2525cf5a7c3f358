#include "output/list_format.h"

#include <charconv>

namespace proxysort {

bool readListFormat(std::string_view name, ListFormat* format) {
  constexpr struct {
    std::string_view name;
    ListFormat format;
  } kNames[] = {{"plain", ListFormat::kPlain},
                {"url", ListFormat::kUrl},
                {"proxychains", ListFormat::kProxychains},
                {"csv", ListFormat::kCsv},
                {"json", ListFormat::kJson},
                {"jsonl", ListFormat::kJsonLines}};
  for (const auto& known : kNames) {
    if (known.name == name) {
      *format = known.format;
      return true;
    }
  }
  return false;
}

namespace {

// What a format writes around the address and the port: the scheme first
// where it has one, then `head`, the address, `between`, the port, its
// fields, then `tail` (`lastTail` on the list's last line).
struct Framing {
  bool scheme;
  std::string_view head;
  std::string_view between;
  std::string_view tail;
  std::string_view lastTail;
};

Framing framingOf(ListFormat format) {
  switch (format) {
    case ListFormat::kPlain:
      break;
    case ListFormat::kUrl:
      return {true, "://", ":", "", ""};
    case ListFormat::kProxychains:
      return {true, " ", " ", "", ""};
    case ListFormat::kCsv:
      // Digits and dots need no quotes (RFC 4180).
      return {false, "", ",", "", ""};
    case ListFormat::kJson:
      return {false, "{\"address\":\"", "\",\"port\":", "},", "}"};
    case ListFormat::kJsonLines:
      return {false, "{\"address\":\"", "\",\"port\":", "}", "}"};
  }
  return {false, "", ":", "", ""};
}

// Each field's name, as a csv column and a json member, in the order lines
// carry them.
struct Column {
  LineField field;
  std::string_view name;
};
constexpr Column kColumns[] = {
    {LineField::kKind, "kind"},           {LineField::kMs, "ms"},
    {LineField::kAnonymity, "anonymity"}, {LineField::kCountry, "country"},
    {LineField::kUser, "user"},           {LineField::kPassword, "password"},
};

// The text of a field; `ms` is the one number.
std::string_view textOf(const LineRecord& line, LineField field) {
  switch (field) {
    case LineField::kKind:
      return line.kind;
    case LineField::kAnonymity:
      return line.anonymity;
    case LineField::kCountry:
      return line.country;
    case LineField::kUser:
      return line.user;
    case LineField::kPassword:
      return line.password;
    case LineField::kMs:
      break;
  }
  return "";
}

void appendNumber(std::uint64_t value, std::string* text) {
  char digits[20];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text->append(digits, static_cast<std::size_t>(end - digits));
}

void appendAddress(const AddressRecord& r, std::string* text) {
  char digits[4 * 11 + 3];
  char* at = digits;
  for (const std::int32_t field : {r.a, r.b, r.c, r.d}) {
    if (at != digits) *at++ = '.';
    at = std::to_chars(at, digits + sizeof digits, field).ptr;
  }
  text->append(digits, static_cast<std::size_t>(at - digits));
}

// A csv field, quoted where it holds a comma, a quote or a line break.
void appendCsvText(std::string_view value, std::string* text) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    text->append(value);
    return;
  }
  text->push_back('"');
  for (const char c : value) {
    if (c == '"') text->push_back('"');
    text->push_back(c);
  }
  text->push_back('"');
}

void appendJsonText(std::string_view value, std::string* text) {
  text->push_back('"');
  for (const char c : value) {
    if (c == '"' || c == '\\') {
      text->push_back('\\');
      text->push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      text->append("\\u00");
      text->push_back(kHex[c >> 4]);
      text->push_back(kHex[c & 15]);
    } else {
      text->push_back(c);
    }
  }
  text->push_back('"');
}

// The fields of `line` that `layout` says, each after a comma: csv values,
// or json members.
void appendFields(const ListLayout& layout, const LineRecord& line,
                  std::string* text) {
  const bool json = layout.format == ListFormat::kJson ||
                    layout.format == ListFormat::kJsonLines;
  if (!json && layout.format != ListFormat::kCsv) return;
  for (const Column& column : kColumns) {
    if (!layout.fields.has(column.field)) continue;
    text->push_back(',');
    if (json) text->append("\"").append(column.name).append("\":");
    if (column.field == LineField::kMs) {
      appendNumber(line.ms, text);
    } else if (json && column.field == LineField::kCountry &&
               line.country.empty()) {
      // A country no database placed is none, not one with an empty name.
      text->append("null");
    } else if (json) {
      appendJsonText(textOf(line, column.field), text);
    } else {
      appendCsvText(textOf(line, column.field), text);
    }
  }
}

}  // namespace

void appendLine(const ListLayout& layout, const LineRecord& line, bool last,
                std::string* text) {
  const Framing framing = framingOf(layout.format);
  if (framing.scheme) {
    text->append(line.kind.empty() ? layout.scheme : line.kind);
  }
  text->append(framing.head);
  const bool credentials = !line.user.empty() || !line.password.empty();
  if (layout.format == ListFormat::kUrl && credentials) {
    // A user alone (SOCKS4's id) has no colon after it.
    text->append(line.user);
    if (!line.password.empty()) text->append(":").append(line.password);
    text->push_back('@');
  }
  appendAddress(line.address, text);
  text->append(framing.between);
  appendNumber(line.port, text);
  // A proxychains line has words, not fields: a user alone (SOCKS4's id),
  // or a user and a password; a password without a user has no place.
  if (layout.format == ListFormat::kProxychains && !line.user.empty()) {
    text->append(" ").append(line.user);
    if (!line.password.empty()) text->append(" ").append(line.password);
  }
  appendFields(layout, line, text);
  text->append(last ? framing.lastTail : framing.tail);
  text->append(layout.lineEnd);
}

LineShape lineShapeOf(ListFormat format, std::string_view scheme,
                      std::string_view lineEnd) {
  const Framing framing = framingOf(format);
  std::string head = framing.scheme ? std::string(scheme) : std::string();
  return {head.append(framing.head), std::string(framing.between),
          std::string(framing.tail), std::string(framing.lastTail),
          std::string(lineEnd)};
}

std::string headerOf(ListFormat format, LineFields fields, bool empty,
                     std::string_view lineEnd) {
  std::string header;
  switch (format) {
    case ListFormat::kCsv:
      header = "address,port";
      for (const Column& column : kColumns) {
        if (fields.has(column.field)) header.append(",").append(column.name);
      }
      break;
    case ListFormat::kJson:
      header = empty ? "[]" : "[";
      break;
    default:
      return header;
  }
  return header.append(lineEnd);
}

std::string footerOf(ListFormat format, std::string_view lineEnd) {
  return format == ListFormat::kJson ? std::string("]").append(lineEnd)
                                     : std::string();
}

bool endsWithItsLastLine(ListFormat format) {
  return format == ListFormat::kJson;
}

}  // namespace proxysort

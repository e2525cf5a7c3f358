#include "output/list_format.h"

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

LineShape shapeOf(ListFormat format, std::string_view scheme) {
  switch (format) {
    case ListFormat::kPlain:
      break;
    case ListFormat::kUrl:
      return {std::string(scheme).append("://"), ":", "", "", ""};
    case ListFormat::kProxychains:
      return {std::string(scheme).append(" "), " ", "", "", ""};
    case ListFormat::kCsv:
      // Digits and dots need no quotes (RFC 4180).
      return {"", ",", "", "", ""};
    case ListFormat::kJson:
      return {"{\"address\":\"", "\",\"port\":", "},", "", "}"};
    case ListFormat::kJsonLines:
      return {"{\"address\":\"", "\",\"port\":", "}", "", ""};
  }
  return {"", ":", "", "", ""};
}

// The kind, then the time, go after the port: in front of the time where
// the line has one, else in front of the tail.
void addColumns(ListFormat format, std::string_view kind, bool timed,
                LineShape* shape) {
  const bool json =
      format == ListFormat::kJson || format == ListFormat::kJsonLines;
  if (!json && format != ListFormat::kCsv) return;
  std::string after;
  if (!kind.empty()) {
    after = json ? std::string(",\"kind\":\"").append(kind).append("\"")
                 : std::string(",").append(kind);
  }
  if (timed) {
    shape->timeLead = after.append(json ? ",\"ms\":" : ",");
  } else {
    shape->tail.insert(0, after);
    shape->lastTail.insert(0, after);
  }
}

}  // namespace

LineShape lineShapeOf(ListFormat format, std::string_view scheme, bool timed,
                      bool kindColumn) {
  LineShape shape = shapeOf(format, scheme);
  addColumns(format, kindColumn ? scheme : "", timed, &shape);
  if (format != ListFormat::kJson) shape.lastTail = shape.tail;
  return shape;
}

std::string_view headerOf(ListFormat format, bool timed, bool empty,
                          bool kindColumn) {
  switch (format) {
    case ListFormat::kCsv:
      if (kindColumn) {
        return timed ? "address,port,kind,ms\r\n" : "address,port,kind\r\n";
      }
      return timed ? "address,port,ms\r\n" : "address,port\r\n";
    case ListFormat::kJson:
      return empty ? "[]\r\n" : "[\r\n";
    default:
      return "";
  }
}

std::string_view footerOf(ListFormat format) {
  return format == ListFormat::kJson ? "]\r\n" : "";
}

bool endsWithItsLastLine(ListFormat format) {
  return format == ListFormat::kJson;
}

}  // namespace proxysort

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

LineShape shapeOf(ListFormat format, std::string_view scheme, bool timed) {
  const char* const jsonTime = timed ? ",\"ms\":" : "";
  switch (format) {
    case ListFormat::kPlain:
      break;
    case ListFormat::kUrl:
      return {std::string(scheme).append("://"), ":", "", "", ""};
    case ListFormat::kProxychains:
      return {std::string(scheme).append(" "), " ", "", "", ""};
    case ListFormat::kCsv:
      // Digits and dots need no quotes (RFC 4180).
      return {"", ",", "", timed ? "," : "", ""};
    case ListFormat::kJson:
      return {"{\"address\":\"", "\",\"port\":", "},", jsonTime, "}"};
    case ListFormat::kJsonLines:
      return {"{\"address\":\"", "\",\"port\":", "}", jsonTime, ""};
  }
  return {"", ":", "", "", ""};
}

}  // namespace

LineShape lineShapeOf(ListFormat format, std::string_view scheme, bool timed) {
  LineShape shape = shapeOf(format, scheme, timed);
  if (format != ListFormat::kJson) shape.lastTail = shape.tail;
  return shape;
}

std::string_view headerOf(ListFormat format, bool timed, bool empty) {
  switch (format) {
    case ListFormat::kCsv:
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

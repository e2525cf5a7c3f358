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
                {"json", ListFormat::kJson}};
  for (const auto& known : kNames) {
    if (known.name == name) {
      *format = known.format;
      return true;
    }
  }
  return false;
}

LineShape lineShapeOf(ListFormat format, std::string_view scheme, bool timed) {
  switch (format) {
    case ListFormat::kPlain:
      break;
    case ListFormat::kUrl:
      return {std::string(scheme).append("://"), ":", "", ""};
    case ListFormat::kProxychains:
      return {std::string(scheme).append(" "), " ", "", ""};
    case ListFormat::kCsv:
      // Digits and dots need no quotes (RFC 4180).
      return {"", ",", "", timed ? "," : ""};
    case ListFormat::kJson:
      return {"{\"address\":\"", "\",\"port\":", "}", timed ? ",\"ms\":" : ""};
  }
  return {"", ":", "", ""};
}

std::string_view headerOf(ListFormat format, bool timed) {
  if (format != ListFormat::kCsv) return "";
  return timed ? "address,port,ms\r\n" : "address,port\r\n";
}

}  // namespace proxysort

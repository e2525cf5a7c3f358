#ifndef PROXYSORT_OUTPUT_LIST_FORMAT_H_
#define PROXYSORT_OUTPUT_LIST_FORMAT_H_

#include <string>
#include <string_view>

namespace proxysort {

// The shapes a list is written in, for the tools that read it next.
enum class ListFormat {
  kPlain,        // 1.2.3.4:8080
  kUrl,          // http://1.2.3.4:8080
  kProxychains,  // http 1.2.3.4 8080
  kCsv,          // 1.2.3.4,8080 under the header address,port
  kJson,         // [ {"address":"1.2.3.4","port":8080}, ... ]: one array
  kJsonLines,    // {"address":"1.2.3.4","port":8080}, one a line
};

// "plain, url, proxychains, csv, json, jsonl": the names, for messages and
// help.
inline constexpr const char* kListFormatNames =
    "plain, url, proxychains, csv, json, jsonl";

// The format named `name`; false, `format` unchanged, for any other name.
bool readListFormat(std::string_view name, ListFormat* format);

// What is written around each line's address and port; CR LF ends it.
struct LineShape {
  std::string head;      // before the address
  std::string between;   // between the address and the port
  std::string tail;      // after the port, or after the time
  std::string timeLead;  // after the port, before the time; empty: no time
  std::string lastTail;  // the tail of the list's last line
};

// The line of `format`, where a URL's scheme or a proxychains type is
// `scheme` ("http"). With `timed`, csv and json lines also carry the time
// each proxy took to answer; with `kindColumn`, `scheme` as the proxy's
// kind, before the time; the other formats have no place for either.
LineShape lineShapeOf(ListFormat format, std::string_view scheme,
                      bool timed = false, bool kindColumn = false);

// The line that opens a list of `format`, CR LF included; empty for none.
// A json list that is `empty` is this line alone; a csv header names the
// columns of lineShapeOf's `timed` and `kindColumn`.
std::string_view headerOf(ListFormat format, bool timed = false,
                          bool empty = false, bool kindColumn = false);

// The line that closes a list of `format` that is not empty; empty for
// none.
std::string_view footerOf(ListFormat format);

// Whether a list of `format` can be written only once its last line is
// known (json's last line has no comma).
bool endsWithItsLastLine(ListFormat format);

}  // namespace proxysort

#endif  // PROXYSORT_OUTPUT_LIST_FORMAT_H_

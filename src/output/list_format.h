#ifndef PROXYSORT_OUTPUT_LIST_FORMAT_H_
#define PROXYSORT_OUTPUT_LIST_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "grouping/record_table.h"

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

// The line ends a list may take: CR LF unless asked otherwise.
inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

// The format named `name`; false, `format` unchanged, for any other name.
bool readListFormat(std::string_view name, ListFormat* format);

// What a line may say beyond its address and port, in the order csv
// columns and json members carry them. Each is said by every line of a list
// or by none.
enum class LineField : std::uint8_t {
  kKind,  // the proxy's kind, "http"; url and proxychains lines say it anyway
  kMs,    // the time the proxy took to answer
  kAnonymity,
  kCountry,
  kUser,
  kPassword,
};

// The fields a list's lines say: a set of LineField.
class LineFields {
 public:
  constexpr LineFields() = default;
  constexpr LineFields with(LineField field) const {
    return LineFields(bits_ | bitOf(field));
  }
  constexpr bool has(LineField field) const { return bits_ & bitOf(field); }
  constexpr bool none() const { return bits_ == 0; }

 private:
  constexpr explicit LineFields(std::uint8_t bits) : bits_(bits) {}
  static constexpr std::uint8_t bitOf(LineField field) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(field));
  }
  std::uint8_t bits_ = 0;
};

// What one line says. Texts that a list's LineFields leave out are not
// read; `kind` is also a URL's scheme and a proxychains type.
struct LineRecord {
  AddressRecord address{};
  std::uint16_t port = 0;
  std::string_view kind = "http";
  std::uint32_t ms = 0;
  std::string_view anonymity;
  std::string_view country;
  std::string_view user;
  std::string_view password;
};

// How a whole list is written.
struct ListLayout {
  ListFormat format = ListFormat::kPlain;
  LineFields fields;  // the fields every line says
  std::string_view lineEnd = kCrLf;
  std::string_view scheme = "http";  // the kind of a line that has none
};

// Appends to `text` the line that says `line` in `layout`, its line end
// included; `last` for the list's last line (a json line then has no
// comma). csv and json lines say the layout's fields (a csv text with a
// comma, quote or line break is quoted, json texts are escaped); the other
// formats have no place for them, but a line with a user or password says
// them: a url as "kind://user:pass@address:port", a proxychains line after
// its port, " user pass". A line whose kind is empty has the layout's
// scheme in url and proxychains lines, and an empty kind in csv and json.
// An empty country is an empty csv field, and null in json.
void appendLine(const ListLayout& layout, const LineRecord& line, bool last,
                std::string* text);

// What is written around each line's address and port, for lines that say
// no field beyond them, as appendLine writes them.
struct LineShape {
  std::string head;      // before the address
  std::string between;   // between the address and the port
  std::string tail;      // after the port
  std::string lastTail;  // the tail of the list's last line
  std::string lineEnd;   // after the tail
};

// The shape of a line of `format`, where a URL's scheme or a proxychains
// type is `scheme` ("http"), ended by `lineEnd`.
LineShape lineShapeOf(ListFormat format, std::string_view scheme,
                      std::string_view lineEnd = kCrLf);

// The line that opens a list of `format` whose lines say `fields`, its line
// end included; empty for none. A json list that is `empty` is this line
// alone; a csv header names the columns.
std::string headerOf(ListFormat format, LineFields fields = {},
                     bool empty = false, std::string_view lineEnd = kCrLf);

// The line that closes a list of `format` that is not empty; empty for
// none.
std::string footerOf(ListFormat format, std::string_view lineEnd = kCrLf);

// Whether a list of `format` can be written only once its last line is
// known (json's last line has no comma).
bool endsWithItsLastLine(ListFormat format);

}  // namespace proxysort

#endif  // PROXYSORT_OUTPUT_LIST_FORMAT_H_

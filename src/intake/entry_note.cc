#include "intake/entry_note.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace proxysort {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSchemeChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowered(std::string_view text) {
  std::string low(text);
  for (char& c : low) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return low;
}

// Where in `text` the password lies, if any: [begin, end) offsets.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Reads a note from the text before the address, `head`: "scheme://",
// "scheme://user:pass@", "user:pass@", or "kind " or "kind user@" (a line
// joined by readWrittenLists). Sets `password` to where the password lies.
void readHead(std::string_view head, EntryNote* note, Span* password) {
  if (!head.empty() && head.back() == ' ') {
    std::size_t from = head.size() - 1;
    while (from > 0 && isSchemeChar(head[from - 1])) --from;
    note->kind = kindOfScheme(head.substr(from, head.size() - 1 - from));
    return;
  }
  const std::size_t slashes = head.rfind("://");
  std::size_t start = 0;  // of the credentials
  if (slashes != std::string_view::npos) {
    std::size_t from = slashes;
    while (from > 0 && isSchemeChar(head[from - 1])) --from;
    note->kind = kindOfScheme(head.substr(from, slashes - from));
    start = slashes + 3;
  } else if (const std::size_t space = head.find(' ');
             space != std::string_view::npos) {
    // "kind user@": a proxychains line with a user alone, joined.
    note->kind = kindOfScheme(head.substr(0, space));
    start = space + 1;
  }
  if (head.empty() || head.back() != '@') return;
  const std::string_view credentials =
      head.substr(start, head.size() - 1 - start);
  // Credentials hold no "@": written back before the address, they must
  // read the same.
  if (credentials.find('@') != std::string_view::npos) return;
  const std::size_t colon = credentials.find(':');
  note->user = credentials.substr(0, colon);
  if (colon == std::string_view::npos) return;
  note->password = credentials.substr(colon + 1);
  *password = {start + colon + 1, head.size() - 1};
}

// Reads ":user:pass" from the text after the port, `tail`, which starts at
// offset `at` of the entry.
void readTail(std::string_view tail, std::size_t at, EntryNote* note,
              Span* password) {
  if (tail.size() < 2 || tail[0] != ':') return;
  if (tail.find('@') != std::string_view::npos) return;
  const std::size_t colon = tail.find(':', 1);
  if (colon == std::string_view::npos) return;
  note->user = tail.substr(1, colon - 1);
  note->password = tail.substr(colon + 1);
  *password = {at + colon + 1, at + tail.size()};
}

// Printable ASCII, no space: what a list writes a credential with.
bool isPrintable(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= 0x21 && c <= 0x7E; });
}

bool readNote(const char* text, const LenientMatch& match, EntryNote* note,
              Span* password) {
  EntryNote found;
  const std::string_view head(text,
                              static_cast<std::size_t>(match.begin - text));
  readHead(head, &found, password);
  if (found.user.empty() && found.password.empty()) {
    readTail(match.end, static_cast<std::size_t>(match.end - text), &found,
             password);
  }
  if (found.kind.empty() && found.user.empty() && found.password.empty()) {
    return false;
  }
  *note = std::move(found);
  return true;
}

// --- Lists written in other formats ---

bool isKindWord(const char* text) { return !kindOfScheme(text).empty(); }

// Digits and dots alone, three dots: an address without its port.
bool isBareAddress(const char* text) {
  int dots = 0;
  for (; *text != '\0'; ++text) {
    if (*text == '.') {
      ++dots;
    } else if (!isDigit(*text)) {
      return false;
    }
  }
  return dots == 3;
}

bool isPortWord(const char* text) {
  const std::size_t size = std::strlen(text);
  if (size == 0 || size > 5) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (!isDigit(text[i])) return false;
  }
  return true;
}

// The entry text readEntryNote reads for these parts.
std::string entryText(std::string_view kind, std::string_view address,
                      std::string_view port, std::string_view user,
                      std::string_view password) {
  std::string text;
  if (!kind.empty()) text.append(kind).append(" ");
  text.append(address).append(":").append(port);
  if (!user.empty() || !password.empty()) {
    text.append(":").append(user).append(":").append(password);
  }
  return text;
}

// "kind address port [user password]" from slot i on; returns the slots
// it takes, 0 for none.
int joinProxychains(EntryTable& table, int i, int lastSlot) {
  if (i + 2 >= lastSlot || !isKindWord(table.slot(i)) ||
      !isBareAddress(table.slot(i + 1)) || !isPortWord(table.slot(i + 2))) {
    return 0;
  }
  const std::string_view kind = kindOfScheme(table.slot(i));
  int count = 3;
  std::string_view user, password;
  // A word that is a kind, holds an address or is empty starts the next
  // line, not a credential.
  const auto credential = [&](int at) {
    if (at >= lastSlot) return false;
    const char* word = table.slot(at);
    LenientMatch m;
    return !isEmpty(word) && !isKindWord(word) && !isBareAddress(word) &&
           !findLenient(word, &m);
  };
  if (credential(i + 3)) {
    user = table.slot(i + 3);
    count = 4;
    if (credential(i + 4)) {
      password = table.slot(i + 4);
      count = 5;
    }
  }
  // A user alone goes before the address, where it fits the words' room.
  const std::string text = count == 4
                               ? std::string(kind)
                                     .append(" ")
                                     .append(user)
                                     .append("@")
                                     .append(table.slot(i + 1))
                                     .append(":")
                                     .append(table.slot(i + 2))
                               : entryText(kind, table.slot(i + 1),
                                           table.slot(i + 2), user, password);
  return table.joinSlots(i, count, text) ? count : 0;
}

// Whether each quoted field of the csv line closes within it: a quote
// doubled inside a field is two, so the count is even where all close.
bool csvQuotesClose(std::string_view line) {
  return std::count(line.begin(), line.end(), '"') % 2 == 0;
}

// The fields of a csv line, unquoted.
std::vector<std::string> csvFields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back().push_back(c);
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back().push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

std::string_view fieldNamed(const std::vector<std::string>& names,
                            const std::vector<std::string>& fields,
                            std::string_view name) {
  for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) {
    if (names[i] == name) return fields[i];
  }
  return "";
}

// The four hex digits at `at` as a number; -1 where they are not.
long hex4(const char* at) {
  for (int i = 0; i < 4; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(at[i]))) return -1;
  }
  return std::strtol(std::string(at, 4).c_str(), nullptr, 16);
}

void appendUtf8(unsigned long code, std::string* to) {
  if (code < 0x80) {
    to->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    to->push_back(static_cast<char>(0xC0 | code >> 6));
    to->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    to->push_back(static_cast<char>(0xE0 | code >> 12));
    to->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    to->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    to->push_back(static_cast<char>(0xF0 | code >> 18));
    to->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    to->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    to->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Reads the escape after a backslash at `at` (its letter) into `value`;
// leaves `at` on its last byte. False for one that names no character
// this reader keeps (a lone surrogate, U+0000, an unknown letter).
bool jsonEscape(const char*& at, std::string* value) {
  static constexpr std::string_view kLetters = "\"\\/bfnrt";
  static constexpr std::string_view kBytes = "\"\\/\b\f\n\r\t";
  if (const std::size_t i = kLetters.find(*at); i != std::string_view::npos) {
    value->push_back(kBytes[i]);
    return true;
  }
  if (*at != 'u') return false;
  long code = hex4(at + 1);
  if (code <= 0) return false;
  at += 4;
  if (code >= 0xDC00 && code <= 0xDFFF) return false;
  if (code >= 0xD800 && code <= 0xDBFF) {
    // A high surrogate must have its low one next.
    if (at[1] != '\\' || at[2] != 'u') return false;
    const long low = hex4(at + 3);
    if (low < 0xDC00 || low > 0xDFFF) return false;
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    at += 6;
  }
  appendUtf8(static_cast<unsigned long>(code), value);
  return true;
}

// Reads the json string or whole number that starts at `at`; leaves `at`
// after it. Empty for a value that is neither (1e2, 80.5, a bad escape).
std::string jsonValue(const char*& at) {
  std::string value;
  if (*at != '"') {
    while (isDigit(*at)) value.push_back(*at++);
    const bool ends = *at == ',' || *at == '}' || *at == '\0' || *at == ' ';
    return ends ? value : "";
  }
  for (++at; *at != '\0' && *at != '"'; ++at) {
    if (*at != '\\') {
      value.push_back(*at);
      continue;
    }
    ++at;
    if (*at == '\0' || !jsonEscape(at, &value)) return "";
  }
  if (*at == '"') ++at;
  return value;
}

// Whether each json string in `text` closes within it: an entry is a
// token, cut at white space, so a string that held some does not.
bool jsonStringsClose(const char* text) {
  bool inString = false;
  for (; *text != '\0'; ++text) {
    if (*text == '"') {
      inString = !inString;
    } else if (inString && *text == '\\' && text[1] != '\0') {
      ++text;
    }
  }
  return !inString;
}

// The value of member `name` of the json object in `text`; empty when it
// has none.
std::string jsonMember(const char* text, std::string_view name) {
  std::string key = "\"";
  key.append(name).append("\":");
  const char* at = std::strstr(text, key.c_str());
  if (at == nullptr) return "";
  at += key.size();
  return jsonValue(at);
}

bool rewriteJson(EntryTable& table, int i) {
  const char* text = table.slot(i);
  if (std::strstr(text, "\"address\":\"") == nullptr) return false;
  // Cut short, it is not read, not even in part by the lenient rule.
  if (!jsonStringsClose(text)) {
    empty(table.slot(i));
    return false;
  }
  const std::string text2 =
      entryText(kindOfScheme(jsonMember(text, "kind")),
                jsonMember(text, "address"), jsonMember(text, "port"),
                jsonMember(text, "user"), jsonMember(text, "password"));
  return table.joinSlots(i, 1, text2);
}

void rewriteCsv(EntryTable& table, int i,
                const std::vector<std::string>& names) {
  if (!csvQuotesClose(table.slot(i))) {
    // Cut short, it is not read, not even in part by the lenient rule.
    empty(table.slot(i));
    return;
  }
  const std::vector<std::string> fields = csvFields(table.slot(i));
  if (fields.size() < 2) return;
  table.joinSlots(i, 1,
                  entryText(kindOfScheme(fieldNamed(names, fields, "kind")),
                            fieldNamed(names, fields, "address"),
                            fieldNamed(names, fields, "port"),
                            fieldNamed(names, fields, "user"),
                            fieldNamed(names, fields, "password")));
}

}  // namespace

std::string_view kindOfScheme(std::string_view scheme) {
  // Most words are no scheme: spared the copy.
  if (scheme.size() < 4 || scheme.size() > 7) return "";
  const std::string low = lowered(scheme);
  if (low == "http") return "http";
  if (low == "socks4" || low == "socks4a") return "socks4";
  if (low == "socks5" || low == "socks5h") return "socks5";
  return "";
}

bool readEntryNote(const char* text, const LenientMatch& match,
                   EntryNote* note) {
  Span password;
  EntryNote found;
  if (!readNote(text, match, &found, &password)) return false;
  // Credentials that hold what reads as an address and port would read
  // back as an entry of their own from a list written with them, and ones
  // with a byte past printable ASCII would make the list not ASCII (json
  // not json): no credentials.
  LenientMatch inside;
  if (!isPrintable(found.user) || !isPrintable(found.password) ||
      findLenient(found.user.c_str(), &inside) ||
      findLenient(found.password.c_str(), &inside)) {
    found.user.clear();
    found.password.clear();
    if (found.kind.empty()) return false;
  }
  *note = std::move(found);
  return true;
}

std::string withoutPassword(std::string_view entry) {
  std::string text(entry);
  LenientMatch match;
  if (!findLenient(text.c_str(), &match)) return text;
  // A ":user:pass" after the port is masked whatever the head holds: an
  // entry may hold both shapes.
  const std::size_t port = static_cast<std::size_t>(match.end - text.c_str());
  std::string tail;
  if (text.size() > port + 1 && text[port] == ':') {
    const std::size_t colon = text.find(':', port + 1);
    if (colon != std::string::npos && colon + 1 < text.size()) {
      tail = text.substr(port, colon + 1 - port) + "***";
    }
  }
  EntryNote note;
  Span password;
  std::string shown = text;
  if (readNote(text.c_str(), match, &note, &password) &&
      password.end > password.begin && password.end <= port) {
    shown = text.substr(0, password.begin) + "***" + text.substr(password.end);
  }
  if (tail.empty()) return shown;
  return shown.substr(0, shown.size() - (text.size() - port)) + tail;
}

void WrittenListSpotter::tell(int slot, const char* text) {
  if (!example_.empty()) return;
  if (std::strncmp(text, "address,port", 12) == 0) {
    example_ = text;
  } else if ((text[0] == '{' || text[0] == '"') &&
             std::strstr(text, "\"address\":\"") != nullptr) {
    // Up to the members that may hold credentials.
    const std::string_view object(text);
    const std::size_t user =
        std::min(object.find("\"user\""), object.find("\"password\""));
    example_ = user == std::string_view::npos
                   ? std::string(object)
                   : std::string(object.substr(0, user)) + "...";
  } else if (isKindWord(text)) {
    kindSlot_ = slot;
    words_ = text;
  } else if (slot == kindSlot_ + 1 && isBareAddress(text)) {
    words_.append(" ").append(text);
  } else if (slot == kindSlot_ + 2 && words_.find(' ') != std::string::npos &&
             isPortWord(text)) {
    example_ = words_ + " " + text;
  }
}

void readWrittenLists(EntryTable& table, int lastSlot) {
  std::vector<std::string> csvNames;  // the columns of the last csv header
  for (int i = 0; i < lastSlot; ++i) {
    const char* text = table.slot(i);
    if (isEmpty(text)) continue;
    if (std::strncmp(text, "address,port", 12) == 0) {
      csvNames = csvFields(text);
    } else if (text[0] == '{' || text[0] == '"') {
      rewriteJson(table, i);
    } else if (!csvNames.empty() && std::strchr(text, ',') != nullptr) {
      rewriteCsv(table, i, csvNames);
    } else {
      const int taken = joinProxychains(table, i, lastSlot);
      if (taken > 0) i += taken - 1;
    }
  }
}

}  // namespace proxysort

#ifndef PROXYSORT_INTAKE_ENTRY_NOTE_H_
#define PROXYSORT_INTAKE_ENTRY_NOTE_H_

#include <string>
#include <string_view>

#include "intake/entry_table.h"
#include "intake/lenient.h"

namespace proxysort {

// What an entry says of its proxy beside the address and port, under the
// lenient rule: a scheme in front ("socks5://"), and credentials either
// before the address ("user:pass@") or after the port (":user:pass").
struct EntryNote {
  std::string kind;  // "http", "socks4" or "socks5"; empty: none named
  std::string user;
  std::string password;
};

// The kind that `scheme` names: socks4a is read as socks4 and socks5h as
// socks5 (every address here is a number, so they try alike); empty for a
// scheme that names no kind.
std::string_view kindOfScheme(std::string_view scheme);

// Reads the note of the zero-terminated `text`, whose lenient match is
// `match`; false, `note` unchanged, when the entry names no kind and no
// credentials. An unknown scheme names nothing; credentials that hold an
// "@", a byte outside printable ASCII (0x21 to 0x7E: a space, a control
// byte, UTF-8), or what the lenient rule reads as an address and port,
// are none, the kind kept.
bool readEntryNote(const char* text, const LenientMatch& match,
                   EntryNote* note);

// `entry` with the password it holds, if any, shown as "***": for
// messages, which never show a password.
std::string withoutPassword(std::string_view entry);

// Under the lenient rule, makes the entries of lists written in other
// formats read as entries: a proxychains line ("socks5 1.2.3.6 1080", and
// a user and a password after it unless the next word is a kind or holds
// an address), a csv line under its header (the header itself is left for
// the rule to drop), a json object with "address" and "port" members. Each
// becomes one entry in the shape readEntryNote reads, in slots 0 to
// lastSlot - 1; words joined leave their slots empty. Other slots are not
// changed.
void readWrittenLists(EntryTable& table, int lastSlot);

// Told entries in list order, spots the first line of a list written in
// another format that readWrittenLists would read: a csv header, a json
// object with an "address" member, or a proxychains line's kind, address
// and port words in three slots in a row. Where it spots none, that
// function changes no entry of those told. Any bytes are safe.
class WrittenListSpotter {
 public:
  // The entry of slot `slot`, its zero-terminated `text`; slots must come
  // in increasing order.
  void tell(int slot, const char* text);
  // The line spotted, as a message may show it (no credentials); empty
  // when none.
  const std::string& example() const { return example_; }

 private:
  int kindSlot_ = -3;  // the slot of the last kind word
  std::string words_;  // that kind word, and the address after it
  std::string example_;
};

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_ENTRY_NOTE_H_

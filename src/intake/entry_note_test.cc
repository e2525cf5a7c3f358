#include "intake/entry_note.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intake/loader.h"
#include "testing/memory_stream.h"
#include "testing/named_row.h"
#include "testing/owned_table.h"

namespace proxysort {
namespace {

// What an entry names beside its address and port.
struct NoteCase : NamedRow {
  const char* entry;
  bool named;
  const char* kind;
  const char* user;
  const char* password;
};

class EntryNoteTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(EntryNoteTest, ReadsSchemeAndCredentials) {
  const NoteCase& row = GetParam();
  LenientMatch match;
  ASSERT_TRUE(findLenient(row.entry, &match));
  EntryNote note;
  ASSERT_EQ(readEntryNote(row.entry, match, &note), row.named);
  EXPECT_EQ(note.kind, row.kind);
  EXPECT_EQ(note.user, row.user);
  EXPECT_EQ(note.password, row.password);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryNoteTest,
    ::testing::Values(
        NoteCase{{"Http"}, "http://1.2.3.4:80", true, "http", "", ""},
        NoteCase{{"Socks4"}, "socks4://1.2.3.4:80", true, "socks4", "", ""},
        NoteCase{{"Socks4a"}, "socks4a://1.2.3.4:80", true, "socks4", "", ""},
        NoteCase{{"Socks5"}, "socks5://1.2.3.4:80", true, "socks5", "", ""},
        NoteCase{{"Socks5h"}, "socks5h://1.2.3.4:80", true, "socks5", "", ""},
        NoteCase{{"UpperCase"}, "SOCKS5://1.2.3.4:80", true, "socks5", "", ""},
        NoteCase{{"UnknownScheme"}, "ftp://1.2.3.4:80", false, "", "", ""},
        NoteCase{{"Plain"}, "1.2.3.4:80", false, "", "", ""},
        NoteCase{{"CredentialsBefore"},
                 "socks5://ann:pw@1.2.3.4:80",
                 true,
                 "socks5",
                 "ann",
                 "pw"},
        NoteCase{{"CredentialsBeforeNoScheme"},
                 "ann:pw@1.2.3.4:80",
                 true,
                 "",
                 "ann",
                 "pw"},
        NoteCase{
            {"CredentialsAfter"}, "1.2.3.4:80:ann:pw", true, "", "ann", "pw"},
        NoteCase{{"SchemeAndCredentialsAfter"},
                 "http://1.2.3.4:80:ann:p:w",
                 true,
                 "http",
                 "ann",
                 "p:w"},
        NoteCase{{"OneWordAfterIsNoCredentials"},
                 "1.2.3.4:80:ann",
                 false,
                 "",
                 "",
                 ""},
        NoteCase{{"JoinedProxychains"},
                 "socks4 1.2.3.4:80:ann:pw",
                 true,
                 "socks4",
                 "ann",
                 "pw"},
        // Written back, such credentials would read as an entry of their
        // own: none, the kind kept.
        NoteCase{{"PasswordHoldingAnAddress"},
                 "socks5://1.2.3.4:80:ann://9.9.9.9:8080",
                 true,
                 "socks5",
                 "",
                 ""},
        // Each alone holds none: a url line reads them back after its
        // last "@", a proxychains line as two words.
        NoteCase{{"JoinedTheyHoldAnAddress"},
                 "http://u1.2.3.4:80:pw@5.6.7.8:3128",
                 true,
                 "http",
                 "u1.2.3.4",
                 "80:pw"},
        // Written raw, such a byte would make the list not ASCII: no
        // credentials, the kind kept.
        NoteCase{{"PasswordWithByteFF"},
                 "socks5://u:p\xffx@1.2.3.6:1080",
                 true,
                 "socks5",
                 "",
                 ""},
        NoteCase{
            {"UserInUtf8NoKind"}, "1.2.3.4:80:\xc3\xa4:pw", false, "", "", ""},
        NoteCase{{"PasswordWithControlByte"},
                 "http 1.2.3.4:80:u:p\x01",
                 true,
                 "http",
                 "",
                 ""},
        NoteCase{{"PasswordWithSpace"},
                 "http 1.2.3.4:80:u:a b",
                 true,
                 "http",
                 "",
                 ""},
        NoteCase{{"PrintableAsciiKept"},
                 "1.2.3.4:80:!~:\"#}",
                 true,
                 "",
                 "!~",
                 "\"#}"},
        NoteCase{{"TailHoldingAnAddressNoKind"},
                 "5.6.7.8:8080:user://9.9.9.9:8080",
                 false,
                 "",
                 "",
                 ""}),
    RowName());

// The password never shows in a message.
struct MaskCase : NamedRow {
  const char* entry;
  const char* shown;
};

class WithoutPasswordTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(WithoutPasswordTest, HidesThePassword) {
  EXPECT_EQ(withoutPassword(GetParam().entry), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WithoutPasswordTest,
    ::testing::Values(
        MaskCase{{"Before"},
                 "socks5://u:hunter2@1.2.3.4:80",
                 "socks5://u:***@1.2.3.4:80"},
        MaskCase{{"After"}, "1.2.3.4:80:u:hunter2", "1.2.3.4:80:u:***"},
        MaskCase{{"NoPassword"}, "http://1.2.3.4:80", "http://1.2.3.4:80"},
        MaskCase{{"NoAddress"}, "u:hunter2", "u:hunter2"},
        MaskCase{{"BothShapes"},
                 "socks5://u:S1@1.2.3.4:80:u2:S2",
                 "socks5://u:***@1.2.3.4:80:u2:***"}),
    RowName());

// Lists written in other formats, read as entries under the lenient rule:
// the slots left filled, in order.
struct WrittenCase : NamedRow {
  std::string list;
  std::vector<std::string> entries;
};

class ReadWrittenListsTest : public ::testing::TestWithParam<WrittenCase> {
 protected:
  OwnedEntryTable table_;
};

TEST_P(ReadWrittenListsTest, MakesEachLineOneEntry) {
  StringSource in(GetParam().list);
  const int lastSlot = loadEntries(in, table_);
  readWrittenLists(table_, lastSlot);
  std::vector<std::string> filled;
  for (int i = 0; i < lastSlot; ++i) {
    if (!isEmpty(table_.slot(i))) filled.emplace_back(table_.slot(i));
  }
  EXPECT_EQ(filled, GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ReadWrittenListsTest,
    ::testing::Values(
        WrittenCase{{"Proxychains"},
                    "socks5 1.2.3.6 1080 user pass\nhttp 1.2.3.4 8080\n"
                    "socks4 1.2.3.5 80\n",
                    {"socks5 1.2.3.6:1080:user:pass", "http 1.2.3.4:8080",
                     "socks4 1.2.3.5:80"}},
        WrittenCase{{"ProxychainsThenPlain"},
                    "http 1.2.3.4 8080 1.2.3.9:80 x\n",
                    {"http 1.2.3.4:8080", "1.2.3.9:80", "x"}},
        WrittenCase{{"CsvUnderHeader"},
                    "address,port,kind,ms,user,password\n"
                    "1.2.3.4,8080,socks5,12,ann,\"p,w\"\n1.2.3.5,80,,0,,\n",
                    {"address,port,kind,ms,user,password",
                     "socks5 1.2.3.4:8080:ann:p,w", "1.2.3.5:80"}},
        WrittenCase{
            {"CsvWithoutHeaderLeftAlone"}, "1.2.3.4,8080\n", {"1.2.3.4,8080"}},
        WrittenCase{{"JsonArray"},
                    "[\n{\"address\":\"1.2.3.4\",\"port\":8080,"
                    "\"kind\":\"socks5\",\"user\":\"a\\\"b\",\"password\":"
                    "\"p\"},\n{\"address\":\"1.2.3.5\",\"port\":80}\n]\n",
                    {"[", "socks5 1.2.3.4:8080:a\"b:p", "1.2.3.5:80", "]"}},
        // Cut at white space, a string or a quoted field does not close in
        // its token: that object or row is not read at all, and the rest
        // of it, in tokens of its own, is left for the rule to drop.
        WrittenCase{{"JsonPasswordCut"},
                    "{\"address\":\"1.2.3.4\",\"port\":80,\"user\":\"u\","
                    "\"password\":\"a b\"}\n",
                    {"b\"}"}},
        WrittenCase{{"JsonUserCut"},
                    "{\"address\":\"1.2.3.4\",\"port\":80,\"user\":\"u v\"}\n",
                    {"v\"}"}},
        WrittenCase{{"JsonCutHoldingAnAddress"},
                    "{\"address\":\"1.2.3.4\",\"port\":80,"
                    "\"x\":\"1.2.3.5:80\",\"user\":\"u v\"}\n",
                    {"v\"}"}},
        WrittenCase{{"JsonEscapedQuoteDoesNotClose"},
                    "{\"address\":\"1.2.3.4\",\"port\":80,\"user\":\"u\\\" "
                    "v\"}\n{\"address\":\"1.2.3.5\",\"port\":81}\n",
                    {"v\"}", "1.2.3.5:81"}},
        WrittenCase{{"CsvQuotedFieldsCut"},
                    "address,port,user,password\n"
                    "1.2.3.4,80,\"a b\",\"c d\"\n1.2.3.5,81,\"e\"\"f\",g\n",
                    {"address,port,user,password", "b\",\"c", "d\"",
                     "1.2.3.5:81:e\"f:g"}},
        WrittenCase{{"CsvCutHoldingAnAddress"},
                    "address,port,user,x\n1.2.3.4,80,\"a b\",1.2.3.5:80\n",
                    {"address,port,user,x"}},
        WrittenCase{{"JsonMembersAlone"},
                    "\"address\":\"1.2.3.4\",\"port\":8080\n",
                    {"1.2.3.4:8080"}}),
    RowName());

}  // namespace
}  // namespace proxysort

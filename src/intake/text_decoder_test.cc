#include "intake/text_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "intake/loader.h"
#include "testing/memory_stream.h"
#include "testing/named_row.h"
#include "testing/owned_table.h"
#include "testing/sorted_list.h"

namespace proxysort {
namespace {

using namespace std::string_literals;

// `text` as UTF-16 bytes in either order, after the mark unless `mark` is
// false.
std::string utf16(std::u16string_view text, bool big, bool mark = true) {
  std::string bytes;
  auto add = [&](char16_t unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += big ? high : low;
    bytes += big ? low : high;
  };
  if (mark) add(u'\uFEFF');
  for (const char16_t unit : text) add(unit);
  return bytes;
}

std::string le(std::u16string_view text) { return utf16(text, false); }
std::string be(std::u16string_view text) { return utf16(text, true); }

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kReplacement = "\xEF\xBF\xBD";

std::string decodeAll(const std::string& input, std::size_t chunk) {
  StringSource in(input, chunk);
  TextDecoder decoder(in);
  std::string text;
  char buffer[7];  // a small buffer, so decoded text is handed out in pieces
  for (std::size_t got; (got = decoder.read(buffer, sizeof buffer)) != 0;) {
    text.append(buffer, got);
  }
  return text;
}

std::vector<std::string> tokensOf(const std::string& input, std::size_t chunk) {
  OwnedEntryTable table;
  StringSource in(input, chunk);
  const int lastSlot = loadEntries(in, table);
  std::vector<std::string> tokens;
  for (int i = 0; i < lastSlot; ++i) tokens.emplace_back(table.slot(i));
  return tokens;
}

// An input as some tool saved it, and the same text in plain bytes.
struct EncodingCase : NamedRow {
  std::string input;
  std::string plain;
};

class TextDecoderTest : public ::testing::TestWithParam<EncodingCase> {};

// Whole, a byte a read, and three bytes a read (a code unit split in two).
TEST_P(TextDecoderTest, ReadsAsThePlainText) {
  for (const std::size_t chunk : {SIZE_MAX, std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE("bytes a read: " + std::to_string(chunk));
    EXPECT_EQ(decodeAll(GetParam().input, chunk), GetParam().plain);
    EXPECT_EQ(tokensOf(GetParam().input, chunk),
              tokensOf(GetParam().plain, SIZE_MAX));
    EXPECT_EQ(sortedList(GetParam().input, chunk),
              sortedList(GetParam().plain, SIZE_MAX));
  }
}

const std::u16string kLongToken(400, u'\u20AC');  // 1,200 bytes in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Inputs, TextDecoderTest,
    ::testing::Values(
        // Windows PowerShell 5.1's "Get-Content a.txt > incoming.txt".
        EncodingCase{{"PowerShellUtf16Le"},
                     le(u"192.0.2.1:80\r\n10.0.0.1:8080@caf\u00e9\r\n"),
                     "192.0.2.1:80\r\n10.0.0.1:8080@caf\xC3\xA9\r\n"},
        EncodingCase{{"Utf16Be"},
                     be(u"192.0.2.1:3128 10.0.0.1:80"),
                     "192.0.2.1:3128 10.0.0.1:80"},
        EncodingCase{{"Utf8WithMark"},
                     kUtf8Mark + "192.0.2.1:80\r\n",
                     "192.0.2.1:80\r\n"},
        EncodingCase{{"Utf8MarkAlone"}, kUtf8Mark, ""},
        EncodingCase{{"Utf16MarkAlone"}, le(u""), ""},
        EncodingCase{
            {"NoMark"}, "192.0.2.1:80 \xEF\xBB", "192.0.2.1:80 \xEF\xBB"},
        EncodingCase{{"PartOfAMark"}, "\xEF\xBB", "\xEF\xBB"},
        EncodingCase{{"OneByte"}, "\xFF", "\xFF"},
        EncodingCase{{"Utf8MarkNotAtStart"},
                     "192.0.2.1:80 " + kUtf8Mark + "192.0.2.2:80",
                     "192.0.2.1:80 " + kUtf8Mark + "192.0.2.2:80"},
        EncodingCase{{"Utf16MarkNotAtStart"},
                     "192.0.2.1:80 \xFF\xFE",
                     "192.0.2.1:80 \xFF\xFE"},
        EncodingCase{{"Utf16MarkInsideIsText"},
                     le(u"192.0.2.1:80 \uFEFF192.0.2.2:80"),
                     "192.0.2.1:80 \xEF\xBB\xBF"
                     "192.0.2.2:80"},
        EncodingCase{{"SurrogatePairInAnnotation"},
                     le(u"192.0.2.1:80@\U0001F600 192.0.2.2:80"),
                     "192.0.2.1:80@\xF0\x9F\x98\x80 192.0.2.2:80"},
        EncodingCase{{"SurrogatePairBigEndian"},
                     be(u"1.2.3.4:80@\U0010FFFF"),
                     "1.2.3.4:80@\xF4\x8F\xBF\xBF"},
        EncodingCase{{"LoneHighSurrogate"},
                     le(u"1.2.3.4:80@\xD800 5.6.7.8:80"),
                     "1.2.3.4:80@" + kReplacement + " 5.6.7.8:80"},
        EncodingCase{{"LoneLowSurrogate"},
                     le(u"1.2.3.4:80@\xDC00x"),
                     "1.2.3.4:80@" + kReplacement + "x"},
        EncodingCase{{"HighSurrogateAtEnd"},
                     be(u"1.2.3.4:80@\xDBFF"),
                     "1.2.3.4:80@" + kReplacement},
        EncodingCase{{"TwoHighSurrogates"},
                     le(u"1.2.3.4:80@\xD800\xD800\xDC00"),
                     "1.2.3.4:80@" + kReplacement + "\xF0\x90\x80\x80"},
        EncodingCase{{"OddLastByte"},
                     le(u"1.2.3.4:80 5.6.7.8:80") + "7",
                     "1.2.3.4:80 5.6.7.8:80" + kReplacement},
        EncodingCase{{"EndMarkUnit"},
                     le(u"1.2.3.4:80 5.6.7.8:8\x1a"
                        u"0 9.9.9.9:80"),
                     "1.2.3.4:80 5.6.7.8:8\x1a"
                     "0 9.9.9.9:80"},
        EncodingCase{{"ZeroUnitInsideToken"},
                     le(u"1.2.3.4:80\0x 5.6.7.8:3128"s),
                     "1.2.3.4:80\0x 5.6.7.8:3128"s},
        EncodingCase{{"TokenLongerThan999AfterDecoding"},
                     le(u"1.2.3.4:80@" + kLongToken + u" 5.6.7.8:80"),
                     "1.2.3.4:80@" +
                         [] {
                           std::string euros;
                           for (int i = 0; i < 400; ++i)
                             euros += "\xE2\x82\xAC";
                           return euros;
                         }() +
                         " 5.6.7.8:80"}),
    RowName());

// Past what the tables once held, a list saved as UTF-16 is read whole:
// the entries are those of the text.
TEST(TextDecoder, PastTheOldCapacityInUtf16) {
  std::u16string text;
  for (int i = 0; i < 100'001; ++i) text += u"1.0.0.1:80\r\n";
  OwnedEntryTable table;
  StringSource in(le(text));
  EXPECT_EQ(loadEntries(in, table), 100'001);
  EXPECT_STREQ(table.slot(100'000), "1.0.0.1:80");
}

// A plain list is handed on in the reads of its source, not copied whole.
TEST(TextDecoder, PlainInputPassesThroughInItsReads) {
  StringSource in("192.0.2.1:80 192.0.2.2:80", 4);
  TextDecoder decoder(in);
  char buffer[64];
  EXPECT_EQ(decoder.read(buffer, sizeof buffer), 3u) << "looked at for a mark";
  EXPECT_EQ(decoder.read(buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string_view(buffer, 4), ".0.2");
}

}  // namespace
}  // namespace proxysort

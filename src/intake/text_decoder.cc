#include "intake/text_decoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace proxysort {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr std::uint32_t kReplacement = 0xFFFD;

bool isHighSurrogate(std::uint32_t unit) { return (unit & 0xFC00) == 0xD800; }
bool isLowSurrogate(std::uint32_t unit) { return (unit & 0xFC00) == 0xDC00; }

// True while the bytes seen could still be the start of `mark`.
bool mayBegin(std::string_view seen, std::string_view mark) {
  return mark.substr(0, seen.size()) == seen.substr(0, mark.size());
}

bool begins(std::string_view seen, std::string_view mark) {
  return seen.substr(0, mark.size()) == mark;
}

}  // namespace

std::size_t TextDecoder::read(char* buffer, std::size_t size) {
  if (encoding_ == Encoding::kUnknown) findEncoding();
  if (encoding_ == Encoding::kBytes) {
    if (headNext_ < headSize_) return takeHead(buffer, size);
    return in_.read(buffer, size);
  }
  while (outNext_ == outSize_) {
    if (!decodeMore()) return 0;
  }
  const std::size_t n = std::min(size, outSize_ - outNext_);
  std::memcpy(buffer, out_.data() + outNext_, n);
  outNext_ += n;
  return n;
}

// Reads only as far as a mark could reach: three bytes at most, one when
// the first byte begins no mark.
void TextDecoder::findEncoding() {
  for (;;) {
    const std::string_view seen(head_.data(), headSize_);
    const bool mayBeMark = mayBegin(seen, kUtf8Mark) ||
                           mayBegin(seen, kUtf16LittleMark) ||
                           mayBegin(seen, kUtf16BigMark);
    if (headSize_ == head_.size() || !mayBeMark) break;
    const std::size_t got =
        in_.read(head_.data() + headSize_, head_.size() - headSize_);
    if (got == 0) break;
    headSize_ += got;
  }
  const std::string_view seen(head_.data(), headSize_);
  std::size_t markSize = 0;
  if (begins(seen, kUtf8Mark)) {
    encoding_ = Encoding::kBytes;
    markSize = kUtf8Mark.size();
  } else if (begins(seen, kUtf16LittleMark)) {
    encoding_ = Encoding::kUtf16Little;
    markSize = kUtf16LittleMark.size();
  } else if (begins(seen, kUtf16BigMark)) {
    encoding_ = Encoding::kUtf16Big;
    markSize = kUtf16BigMark.size();
  } else {
    encoding_ = Encoding::kBytes;
  }
  headNext_ = markSize;
  if (encoding_ != Encoding::kBytes) {
    // Whatever followed the mark is the first of the text.
    rawSize_ = headSize_ - markSize;
    std::memcpy(raw_.data(), head_.data() + markSize, rawSize_);
  }
}

std::size_t TextDecoder::takeHead(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, headSize_ - headNext_);
  std::memcpy(buffer, head_.data() + headNext_, n);
  headNext_ += n;
  return n;
}

// Decodes the next piece of input into out_; false once nothing is left.
bool TextDecoder::decodeMore() {
  outSize_ = outNext_ = 0;
  if (ended_) return false;
  const std::size_t got = in_.read(
      reinterpret_cast<char*>(raw_.data()) + rawSize_, raw_.size() - rawSize_);
  rawSize_ += got;
  const bool little = encoding_ == Encoding::kUtf16Little;
  std::size_t at = 0;
  for (; at + 1 < rawSize_; at += 2) {
    const std::uint32_t first = raw_[at];
    const std::uint32_t second = raw_[at + 1];
    decodeUnit(little ? first | second << 8 : first << 8 | second);
  }
  // An odd byte waits for its other half, which the next read brings.
  const bool oddByte = at < rawSize_;
  rawSize_ = 0;
  if (oddByte) raw_[rawSize_++] = raw_[at];
  if (got == 0) {
    ended_ = true;
    if (high_ != 0) put(kReplacement);
    if (oddByte) put(kReplacement);
    high_ = 0;
  }
  return outSize_ > 0 || !ended_;
}

void TextDecoder::decodeUnit(std::uint32_t unit) {
  if (high_ != 0) {
    if (isLowSurrogate(unit)) {
      put(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
      high_ = 0;
      return;
    }
    put(kReplacement);
    high_ = 0;
  }
  if (isHighSurrogate(unit)) {
    high_ = unit;
  } else if (isLowSurrogate(unit)) {
    put(kReplacement);
  } else {
    put(unit);
  }
}

void TextDecoder::put(std::uint32_t codePoint) {
  char* at = out_.data() + outSize_;
  if (codePoint < 0x80) {
    *at++ = static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    *at++ = static_cast<char>(0xC0 | codePoint >> 6);
    *at++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    *at++ = static_cast<char>(0xE0 | codePoint >> 12);
    *at++ = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    *at++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    *at++ = static_cast<char>(0xF0 | codePoint >> 18);
    *at++ = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    *at++ = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    *at++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  outSize_ = static_cast<std::size_t>(at - out_.data());
}

}  // namespace proxysort

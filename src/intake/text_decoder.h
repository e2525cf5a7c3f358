#ifndef PROXYSORT_INTAKE_TEXT_DECODER_H_
#define PROXYSORT_INTAKE_TEXT_DECODER_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"

namespace proxysort {

// Reads a list the way Windows tools save it, from `in`. A UTF-8 byte order
// mark (EF BB BF) at the very start is skipped. An input that starts with
// FF FE is read as UTF-16 little-endian, FE FF as big-endian: the mark is
// skipped and each code unit comes out as its UTF-8 bytes, a surrogate pair
// as its four; a lone surrogate, or an odd last byte, comes out as U+FFFD
// (EF BF BD). Without a mark at the start, the bytes come out as they are.
// Reads and memory stay the same whatever the input's length.
class TextDecoder : public ByteSource {
 public:
  explicit TextDecoder(ByteSource& in) : in_(in) {}

  // The decoded bytes, up to `size`; 0 at the end of the input or on a
  // failure of `in`, which `in` keeps for its owner.
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  enum class Encoding { kUnknown, kBytes, kUtf16Little, kUtf16Big };
  static constexpr std::size_t kRawBytes = 16 * 1024;

  void findEncoding();
  std::size_t takeHead(char* buffer, std::size_t size);
  bool decodeMore();
  void decodeUnit(std::uint32_t unit);
  void put(std::uint32_t codePoint);

  ByteSource& in_;
  Encoding encoding_ = Encoding::kUnknown;
  // The first bytes, read to look for a mark; those not part of it are
  // handed on before any other.
  std::array<char, 3> head_{};
  std::size_t headSize_ = 0;
  std::size_t headNext_ = 0;
  // UTF-16 only: raw bytes read and not yet decoded (at most one, between
  // reads), a high surrogate waiting for its low half, and decoded bytes
  // not yet handed out.
  std::array<unsigned char, kRawBytes> raw_;
  std::size_t rawSize_ = 0;
  std::uint32_t high_ = 0;
  bool ended_ = false;
  std::array<char, kRawBytes / 2 * 3 + 16> out_;
  std::size_t outSize_ = 0;
  std::size_t outNext_ = 0;
};

}  // namespace proxysort

#endif  // PROXYSORT_INTAKE_TEXT_DECODER_H_

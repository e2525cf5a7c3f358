#include "filter/address_scope.h"

#include "filter/range_table.h"

namespace proxysort {

namespace {

struct Range {
  std::uint32_t first;  // the range's first address
  int bits;             // the length of its prefix
  AddressScope scope;
};

constexpr std::uint32_t address(std::uint32_t a, std::uint32_t b,
                                std::uint32_t c, std::uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

// The IANA IPv4 special-purpose address registry's ranges that no list of
// public proxies has reason to name (RFC 6890 and its updates).
constexpr Range kSpecialRanges[] = {
    {address(0, 0, 0, 0), 8, AddressScope::kNowhere},        // this network
    {address(10, 0, 0, 0), 8, AddressScope::kPrivate},       // private
    {address(100, 64, 0, 0), 10, AddressScope::kPrivate},    // shared (CGN)
    {address(127, 0, 0, 0), 8, AddressScope::kPrivate},      // loopback
    {address(169, 254, 0, 0), 16, AddressScope::kPrivate},   // link-local
    {address(172, 16, 0, 0), 12, AddressScope::kPrivate},    // private
    {address(192, 0, 0, 0), 24, AddressScope::kPrivate},     // protocols
    {address(192, 0, 2, 0), 24, AddressScope::kPrivate},     // documentation
    {address(192, 88, 99, 0), 24, AddressScope::kPrivate},   // 6to4 relays
    {address(192, 168, 0, 0), 16, AddressScope::kPrivate},   // private
    {address(198, 18, 0, 0), 15, AddressScope::kPrivate},    // benchmarking
    {address(198, 51, 100, 0), 24, AddressScope::kPrivate},  // documentation
    {address(203, 0, 113, 0), 24, AddressScope::kPrivate},   // documentation
    {address(224, 0, 0, 0), 4, AddressScope::kNowhere},      // multicast
    {address(240, 0, 0, 0), 4, AddressScope::kNowhere},  // reserved, broadcast
};

// The registry as a range table: a mark is a scope's value plus one, so
// that 0, no range, is public.
RangeTable specialTable() {
  RangeTable table;
  for (const Range& range : kSpecialRanges) {
    table.addPrefix(range.first, range.bits,
                    static_cast<std::uint8_t>(range.scope) + 1);
  }
  table.seal();
  return table;
}

}  // namespace

AddressScope scopeOf(std::uint32_t address) {
  static const RangeTable table = specialTable();
  const std::uint8_t mark = table.markOf(address);
  return mark == 0 ? AddressScope::kPublic
                   : static_cast<AddressScope>(mark - 1);
}

}  // namespace proxysort

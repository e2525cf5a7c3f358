#ifndef PROXYSORT_FILTER_ADDRESS_SCOPE_H_
#define PROXYSORT_FILTER_ADDRESS_SCOPE_H_

#include <cstdint>

namespace proxysort {

// Where an IPv4 address leads, for trying a proxy there.
enum class AddressScope {
  kPublic,   // public unicast: tried
  kPrivate,  // private, shared, loopback, link-local, documentation,
             // benchmarking, the old 6to4 relays: tried only when asked
             // (--private)
  kNowhere,  // "this network", multicast, reserved, broadcast: no proxy can
             // be there; never tried
};

// The scope of `address` (its first field in the high byte), by the
// special-purpose address registry's ranges. Every address has one.
AddressScope scopeOf(std::uint32_t address);

}  // namespace proxysort

#endif  // PROXYSORT_FILTER_ADDRESS_SCOPE_H_

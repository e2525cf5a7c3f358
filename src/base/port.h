#ifndef PROXYSORT_BASE_PORT_H_
#define PROXYSORT_BASE_PORT_H_

#include <cstdint>

namespace proxysort {

// The highest port there is: port lists, the look-up and the lenient
// reading take none above it.
inline constexpr std::uint32_t kMaxPort = 65535;

}  // namespace proxysort

#endif  // PROXYSORT_BASE_PORT_H_

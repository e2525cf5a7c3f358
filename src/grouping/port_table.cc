#include "grouping/port_table.h"

#include <algorithm>

#include "base/port.h"

namespace proxysort {

namespace {

constexpr std::uint32_t kPorts = kMaxPort + 1;
constexpr std::uint32_t kAnyEnding = 1u << 31;
// Ports have at most five digits; a longer prefix names no PORT* group.
constexpr int kMaxPortDigits = 5;

std::uint32_t digitAt(const char* at) {
  return static_cast<unsigned char>(*at) - static_cast<std::uint32_t>('0');
}

}  // namespace

PortTable::PortTable(std::span<const PortGroup> groups)
    : groups_(groups.begin(), groups.end()),
      byPort_(static_cast<std::uint32_t*>(
          std::calloc(kPorts, sizeof(std::uint32_t)))) {
  if (byPort_ == nullptr) return;
  for (std::size_t i = groups_.size(); i-- > 0;) {
    const PortGroup& group = groups_[i];
    if (group.everyPort) {
      everyPort_ = static_cast<int>(i);
      continue;
    }
    byPort_[group.port] =
        static_cast<std::uint32_t>(i + 1) | (group.anyEnding ? kAnyEnding : 0);
  }
}

int PortTable::groupOf(const char* port) const {
  // Ranks are group indices plus one; lower wins, so "none" is the highest.
  std::uint32_t best = UINT32_MAX;
  // A PORT* group takes the texts that begin with its digits: each of the
  // first five prefixes of the digit run may name one. Its digits never
  // begin with 0, so a run that does has no such prefix.
  const bool prefixes = *port != '0';
  std::uint32_t value = 0;  // of the digit run so far, capped at kPorts
  int digits = 0;
  for (std::uint32_t digit; (digit = digitAt(port)) <= 9; ++port, ++digits) {
    value = std::min(value * 10 + digit, kPorts);
    if (prefixes && digits < kMaxPortDigits && value < kPorts) {
      const std::uint32_t entry = byPort_[value];
      if (entry & kAnyEnding) best = std::min(best, entry & ~kAnyEnding);
    }
  }
  // A PORT group takes the run whose number is its port, leading zeros and
  // all.
  if (value < kPorts) {
    const std::uint32_t entry = byPort_[value];
    if (entry != 0 && !(entry & kAnyEnding)) best = std::min(best, entry);
  }
  if (best != UINT32_MAX) return static_cast<int>(best - 1);
  // The everyPort group, last of all, takes the rest that are ports.
  if (everyPort_ != kNoGroup && digits > 0 && (*port == '\0' || *port == '@') &&
      value > 0 && value < kPorts) [[unlikely]] {
    return everyPort_;
  }
  return kNoGroup;
}

std::uint16_t ownPort(const char* text) {
  std::uint32_t value = 0;
  const char* at = text;
  for (std::uint32_t digit; (digit = digitAt(at)) <= 9; ++at) {
    value = std::min(value * 10 + digit, kPorts);
  }
  const bool port = at != text && (*at == '\0' || *at == '@') && value < kPorts;
  return port ? static_cast<std::uint16_t>(value) : 0;
}

}  // namespace proxysort

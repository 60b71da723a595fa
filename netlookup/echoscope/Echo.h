// Name lookup and the single echo request behind the echoscope window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "netlookup/icmp/Icmp.h"

namespace echoscope {

// The reply record handed to the ICMP layer, and the fields the window shows.
struct EchoReply {
  std::array<uint8_t, icmp::kReplySize> bytes{};

  int32_t Address() const { return Field(0); }  // network-order bytes read little-endian
  int32_t Status() const { return Field(4); }
  int32_t RoundTripTime() const { return Field(8); }
  int32_t DataSize() const { return Field(12); }  // 16-bit size and its reserved word
  int32_t DataPointer() const { return Field(16); }
  // The data area's text up to its first NUL (all of it when there is none).
  std::string DataText() const;

 private:
  int32_t Field(size_t at) const;
};

// Dotted text of four bytes in memory order: 7F 00 00 01 gives "127.0.0.1".
std::string DottedAddress(std::span<const uint8_t, 4> bytes);
// Dotted text of the name's first IPv4 address, or empty when it does not resolve.
std::string ResolveHostAddress(std::string_view name);
// One echo request; -1 when the address text does not convert, 11050 when the system gives
// no echo handle, otherwise the reply's status. `reply` must be zero on entry. When given,
// `noRights` tells whether the handle was refused for want of rights (not of resources).
int32_t SendEcho(std::string_view address, std::string_view payload, EchoReply& reply,
                 bool* noRights = nullptr);

// What the user can do when the system refuses echo sockets: the capability on the program at
// `programPath`, or the unprivileged echo sockets setting.
std::string EchoRightsAdvice(std::string_view programPath);

inline constexpr uint32_t kEchoTimeoutMs = 500;

}  // namespace echoscope

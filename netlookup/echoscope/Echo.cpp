#include "netlookup/echoscope/Echo.h"

#include <cstring>

#include "netlookup/wsock/Winsock.h"

namespace echoscope {

int32_t EchoReply::Field(size_t at) const {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | bytes[at + i];
  return static_cast<int32_t>(v);
}

std::string EchoReply::DataText() const {
  const char* data = reinterpret_cast<const char*>(bytes.data() + icmp::kDataOffset);
  return std::string(data, strnlen(data, icmp::kDataCapacity));
}

std::string DottedAddress(std::span<const uint8_t, 4> bytes) {
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
         std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

std::string ResolveHostAddress(std::string_view name) {
  const std::string text(name);  // the lookup sees the text up to its first NUL
  const auto host = wsock::gethostbyname(text.c_str());
  if (!host || host->addresses.empty()) return {};
  return DottedAddress(host->addresses.front());
}

int32_t SendEcho(std::string_view address, std::string_view payload, EchoReply& reply) {
  const std::string text(address);
  const uint32_t destination = wsock::inet_addr(text.c_str());
  if (destination == wsock::INADDR_NONE_VALUE) return -1;
  const icmp::IcmpHandle handle = icmp::IcmpCreateFile();
  if (handle == 0) return icmp::IP_GENERAL_FAILURE;
  // The payload goes out as the bytes of its text, so its size counts bytes, not characters.
  icmp::IcmpSendEcho(handle, destination,
                     {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}, nullptr,
                     reply.bytes, kEchoTimeoutMs);
  const int32_t status = reply.Status();
  icmp::IcmpCloseHandle(handle);
  return status;
}

}  // namespace echoscope

/*
 * Turns a host name into dotted text, sends one echo request and decodes the reply record from its
 * raw bytes. SendEcho fills a record that the caller owns, and the record's accessors then read
 * numbers at fixed offsets through Field. A name lookup needs the sockets layer started first;
 * otherwise it gives empty text, just as for an unknown name.
 */
#include "netlookup/echoscope/Echo.h"

#include <cerrno>
#include <cstring>

#include "netlookup/wsock/Winsock.h"

namespace echoscope {

int32_t EchoReply::Field(size_t at) const {
  uint32_t v = 0;
  // Starts at the highest byte, so 1A 2B 00 00 gives 0x2B1A whatever the host's byte order. The
  // four bytes from `at` must lie inside the record.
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

int32_t SendEcho(std::string_view address, std::string_view payload, EchoReply& reply,
                 bool* noRights) {
  if (noRights) *noRights = false;
  const std::string text(address);
  const uint32_t destination = wsock::inet_addr(text.c_str());
  if (destination == wsock::INADDR_NONE_VALUE) return -1;
  const icmp::IcmpHandle handle = icmp::IcmpCreateFile();
  if (handle == 0) {
    // errno is read before another call can change it.
    if (noRights) *noRights = icmp::RefusedForRights(errno);
    return icmp::IP_GENERAL_FAILURE;
  }
  // The payload goes out as the bytes of its text, so its size counts bytes, not characters.
  icmp::IcmpSendEcho(handle, destination,
                     {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}, nullptr,
                     reply.bytes, kEchoTimeoutMs);
  const int32_t status = reply.Status();
  icmp::IcmpCloseHandle(handle);
  return status;
}

std::string EchoRightsAdvice(std::string_view programPath) {
  // Quoted for the shell when the path holds anything but the plain characters of a path.
  std::string path(programPath);
  // An empty path counts as not plain, so it still appears in the command, as ''.
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._+-") == std::string::npos;
  if (!plain) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    path = quoted + "'";
  }
  return "This system does not let this user send ICMP echo requests: it refuses both the "
         "unprivileged echo sockets and raw sockets.\n\n"
         "To allow them, give the program the capability to open raw sockets:\n\n"
         "    sudo setcap cap_net_raw+ep " +
         path +
         "\n\nor let every group use the unprivileged echo sockets:\n\n"
         "    sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n\n"
         "(a line \"net.ipv4.ping_group_range = 0 2147483647\" in a file under /etc/sysctl.d/ "
         "keeps that setting after a restart).";
}

}  // namespace echoscope

#include "netlookup/nomaddr/HostName.h"

#include <cstring>

#include "netlookup/Module1.h"
#include "netlookup/wsock/Winsock.h"
#include "toolkit/Toolkit.h"

namespace nomaddr {

std::string HostNameFromAddress(std::string_view address) {
  // Cleans up after each message below and after the name is copied, before the caller
  // shows it.
  const netlookup::SocketsSession sockets;
  if (!sockets) {
    tk::MsgBox("Sockets failed to initialize.");
    return {};
  }
  // The conversion sees the text as the system would: up to its first NUL.
  const std::string text(address);
  const uint32_t addr = wsock::inet_addr(text.c_str());
  if (addr == wsock::INADDR_NONE_VALUE) {
    tk::MsgBox("String passed is an invalid IP.");
    return {};
  }
  const auto host = wsock::gethostbyaddr(&addr, 4, wsock::AF_INET_FAMILY);
  if (!host) {
    tk::MsgBox("Call to gethostbyaddr failed.");
    return {};
  }
  // The record's name is NUL-terminated: anything past a NUL is not part of it.
  const std::string name(host->name.c_str(), std::strlen(host->name.c_str()));
  return name;
}

}  // namespace nomaddr

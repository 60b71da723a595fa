#include "netlookup/wsock/Winsock.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace wsock {
namespace {

int startups = 0;
TestSeam* seam = nullptr;

void Log(const char* call) {
  if (seam) seam->Note(call);
}

// Copies the C library's record out before its buffer goes away.
HostEnt FromHostent(const hostent& h) {
  HostEnt out;
  out.name = h.h_name ? h.h_name : "";
  for (char** a = h.h_aliases; a && *a; ++a) out.aliases.emplace_back(*a);
  out.addrtype = static_cast<int16_t>(h.h_addrtype);
  out.length = static_cast<int16_t>(h.h_length);
  if (h.h_addrtype == AF_INET && h.h_length == 4) {
    for (char** a = h.h_addr_list; a && *a; ++a) {
      std::array<uint8_t, 4> bytes;
      std::memcpy(bytes.data(), *a, 4);
      out.addresses.push_back(bytes);
    }
  }
  return out;
}

// Runs one reentrant lookup, growing its scratch buffer until the record fits.
template <typename Lookup>
std::optional<HostEnt> Resolve(Lookup lookup) {
  std::vector<char> buffer(1024);
  for (;;) {
    hostent entry{};
    hostent* result = nullptr;
    int herr = 0;
    int rc = lookup(&entry, buffer.data(), buffer.size(), &result, &herr);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || result == nullptr) return std::nullopt;
    return FromHostent(*result);
  }
}

}  // namespace

TestSeam::TestSeam() {
  seam = this;
  startups = 0;
}

TestSeam::~TestSeam() {
  seam = nullptr;
  startups = 0;
}

int WSAStartup(uint16_t versionRequested, WSAData* data) {
  Log("WSAStartup");
  if (seam && seam->startupFailure_ != 0) return seam->startupFailure_;
  if ((versionRequested & 0xFF) < 1) return WSAVERNOTSUPPORTED;
  if (data) {
    *data = WSAData{};
    data->wVersion = 0x0101;
    data->wHighVersion = 0x0101;
    std::strncpy(data->szDescription, "kit sockets over the C library resolver",
                 sizeof data->szDescription - 1);
    std::strncpy(data->szSystemStatus, "Running", sizeof data->szSystemStatus - 1);
    data->iMaxSockets = 0xFFFF;
    data->iMaxUdpDg = 65467;
  }
  ++startups;
  return 0;
}

int WSACleanup() {
  Log("WSACleanup");
  if (startups == 0) return SOCKET_ERROR_RESULT;
  if (seam && seam->cleanupFails_) return SOCKET_ERROR_RESULT;
  --startups;
  return 0;
}

int StartupCount() {
  return startups;
}

uint32_t inet_addr(const char* text) {
  Log("inet_addr");
  return ::inet_addr(text);
}

std::optional<HostEnt> gethostbyname(const char* name) {
  Log("gethostbyname");
  if (startups == 0) return std::nullopt;
  return Resolve([&](hostent* e, char* buf, size_t len, hostent** res, int* herr) {
    return ::gethostbyname2_r(name, AF_INET, e, buf, len, res, herr);
  });
}

std::optional<HostEnt> gethostbyaddr(const void* addr, int len, int type) {
  Log("gethostbyaddr");
  if (startups == 0 || addr == nullptr) return std::nullopt;
  if (seam && seam->reverse_ && type == AF_INET_FAMILY && len == 4) {
    uint32_t a;
    std::memcpy(&a, addr, 4);
    return seam->reverse_(a);
  }
  if (type != AF_INET_FAMILY) return std::nullopt;
  return Resolve([&](hostent* e, char* buf, size_t size, hostent** res, int* herr) {
    return ::gethostbyaddr_r(addr, static_cast<socklen_t>(len), AF_INET, e, buf, size, res, herr);
  });
}

}  // namespace wsock

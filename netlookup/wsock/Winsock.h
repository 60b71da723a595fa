// A small sockets layer in the shape the network windows were written against: a start-up
// count, the dotted-address conversion and the host lookups, over the C library's resolver.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wsock {

inline constexpr uint32_t INADDR_NONE_VALUE = 0xFFFFFFFFu;
inline constexpr int AF_INET_FAMILY = 2;
inline constexpr int SOCKET_ERROR_RESULT = -1;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;

// Start-up record; callers zero it, the layer fills it, nobody has to read it.
struct WSAData {
  uint16_t wVersion;
  uint16_t wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  uint16_t iMaxSockets;
  uint16_t iMaxUdpDg;
  uint32_t lpVendorInfo;
};

// A host record: official name, aliases and IPv4 addresses (each 4 bytes, network order).
struct HostEnt {
  std::string name;
  std::vector<std::string> aliases;
  int16_t addrtype = AF_INET_FAMILY;
  int16_t length = 4;
  std::vector<std::array<uint8_t, 4>> addresses;
};

// 0 on success (the start-up count goes up by one), an error code otherwise.
int WSAStartup(uint16_t versionRequested, WSAData* data);
// 0 on success (the count goes down by one); SOCKET_ERROR_RESULT when nothing was started.
int WSACleanup();
// How many start-ups are not yet matched by a clean-up.
int StartupCount();

// The C library's dotted-address conversion; INADDR_NONE_VALUE when it fails.
uint32_t inet_addr(const char* text);

// Forward and reverse lookups; nullopt when the name or address is unknown, or when the layer
// has not been started.
std::optional<HostEnt> gethostbyname(const char* name);
std::optional<HostEnt> gethostbyaddr(const void* addr, int len, int type);

// While a test holds one: every call is logged by name, start-up and clean-up can be made to
// fail, and the reverse lookup can be answered by the test. The count is cleared at both ends.
class TestSeam {
 public:
  TestSeam();
  ~TestSeam();
  TestSeam(const TestSeam&) = delete;
  TestSeam& operator=(const TestSeam&) = delete;

  // A non-zero code makes start-up fail with it; 0 lets it succeed again.
  void FailStartup(int code) { startupFailure_ = code; }
  void FailCleanup(bool fail = true) { cleanupFails_ = fail; }
  void AnswerReverseLookup(std::function<std::optional<HostEnt>(uint32_t)> answer) {
    reverse_ = std::move(answer);
  }
  // Lets a test put other events (message boxes) into the same log.
  void Note(std::string what) { calls_.push_back(std::move(what)); }
  const std::vector<std::string>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  friend int WSAStartup(uint16_t, WSAData*);
  friend int WSACleanup();
  friend uint32_t inet_addr(const char*);
  friend std::optional<HostEnt> gethostbyname(const char*);
  friend std::optional<HostEnt> gethostbyaddr(const void*, int, int);
  int startupFailure_ = 0;
  bool cleanupFails_ = false;
  std::function<std::optional<HostEnt>(uint32_t)> reverse_;
  std::vector<std::string> calls_;
};

}  // namespace wsock

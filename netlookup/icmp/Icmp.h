// A small ICMP echo layer: one echo request to an IPv4 address, its reply written into a
// 278-byte reply buffer laid out as the echo window reads it. It uses the kernel's
// unprivileged echo sockets where the system allows them, else a raw ICMP socket when the
// process is privileged; it never needs more rights than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace icmp {

// Reply buffer: Address 0, Status 4, RoundTripTime 8, DataSize (16 bits + reserved) 12,
// DataPointer 16, Options (ttl, tos, flags, options size, 32-bit pointer) 20, Data 28.
inline constexpr size_t kReplySize = 278;
inline constexpr size_t kDataOffset = 28;
inline constexpr size_t kDataCapacity = kReplySize - kDataOffset;  // 250

// Status codes of the reply.
inline constexpr int32_t IP_SUCCESS = 0;
inline constexpr int32_t IP_BUF_TOO_SMALL = 11001;
inline constexpr int32_t IP_DEST_NET_UNREACHABLE = 11002;
inline constexpr int32_t IP_DEST_HOST_UNREACHABLE = 11003;
inline constexpr int32_t IP_DEST_PROT_UNREACHABLE = 11004;
inline constexpr int32_t IP_DEST_PORT_UNREACHABLE = 11005;
inline constexpr int32_t IP_NO_RESOURCES = 11006;
inline constexpr int32_t IP_BAD_OPTION = 11007;
inline constexpr int32_t IP_PACKET_TOO_BIG = 11009;
inline constexpr int32_t IP_REQ_TIMED_OUT = 11010;
inline constexpr int32_t IP_BAD_ROUTE = 11012;
inline constexpr int32_t IP_TTL_EXPIRED_TRANSIT = 11013;
inline constexpr int32_t IP_TTL_EXPIRED_REASSEM = 11014;
inline constexpr int32_t IP_PARAM_PROBLEM = 11015;
inline constexpr int32_t IP_SOURCE_QUENCH = 11016;
inline constexpr int32_t IP_GENERAL_FAILURE = 11050;

enum class EchoSocketKind { Datagram, Raw };

// 0 is no handle.
using IcmpHandle = intptr_t;

// A handle, or 0 with errno saying why. The unprivileged datagram kind comes first; a raw socket
// is tried only when the system refuses datagram echo sockets to this user (its group is
// outside net.ipv4.ping_group_range), not when it is short of sockets or memory.
IcmpHandle IcmpCreateFile();
// A handle of one given kind, or 0 with errno set when the system refuses it.
IcmpHandle IcmpCreateFileOfKind(EchoSocketKind kind);
// Whether a failed open's errno means the user lacks the rights (as opposed to resources).
bool RefusedForRights(int err);
std::optional<EchoSocketKind> KindOf(IcmpHandle handle);

// Sends one echo request to `destination` (network byte order) carrying `payload`, and writes
// the first matching reply, ICMP error or timeout into `reply` (kReplySize bytes; the caller
// zeroes it). Request options are not supported: pass nullptr. Returns the number of replies
// written with status IP_SUCCESS (0 or 1).
uint32_t IcmpSendEcho(IcmpHandle handle, uint32_t destination, std::span<const uint8_t> payload,
                      const void* requestOptions, std::span<uint8_t> reply, uint32_t timeoutMs);
bool IcmpCloseHandle(IcmpHandle handle);

// While a test holds one, every socket the layer opens is noted by kind, and a kind can be made
// to fail with a given errno instead of reaching the system.
class TestSeam {
 public:
  TestSeam();
  ~TestSeam();
  TestSeam(const TestSeam&) = delete;
  TestSeam& operator=(const TestSeam&) = delete;

  // Opening `kind` fails with `err`; 0 lets it reach the system again.
  void Refuse(EchoSocketKind kind, int err) { refusals_[static_cast<int>(kind)] = err; }
  const std::vector<EchoSocketKind>& Opened() const { return opened_; }
  void Clear() { opened_.clear(); }

 private:
  friend IcmpHandle IcmpCreateFileOfKind(EchoSocketKind);
  int refusals_[2] = {0, 0};
  std::vector<EchoSocketKind> opened_;
};

// What one received packet means for the request in flight. Exposed so the matching can be
// checked on crafted packets.
struct Request {
  uint32_t destination;  // network byte order
  uint16_t identifier;   // host order; big-endian on the wire
  uint16_t sequence;
};

struct Outcome {
  int32_t status = IP_SUCCESS;
  uint32_t address = 0;  // the replying host, network byte order
  std::vector<uint8_t> data;
  bool isEcho = false;  // an echo reply (has data), as opposed to an ICMP error
  uint8_t ttl = 0, tos = 0, flags = 0;
};

// A packet read from a raw ICMP socket (IP header first). nullopt when it is not for us: our
// own request looped back, another program's ping, or some unrelated ICMP message.
std::optional<Outcome> MatchRawPacket(std::span<const uint8_t> packet, const Request& request);
// An ICMP message read from a datagram echo socket (no IP header); the kernel already keeps
// other sockets' replies away, so only the sequence number is checked.
std::optional<Outcome> MatchDatagramReply(std::span<const uint8_t> message, uint32_t source,
                                          const Request& request);
// The status an ICMP error of this type and code stands for; nullopt for types that are no
// answer to an echo request.
std::optional<int32_t> ErrorStatus(uint8_t type, uint8_t code);

// Writes an outcome into the reply buffer in the layout above.
void WriteReply(std::span<uint8_t> reply, const Outcome& outcome, uint32_t roundTripMs);

}  // namespace icmp

/*
 * Opens ICMP sockets, sends an echo request and turns what comes back into a reply buffer with
 * fixed offsets. IcmpSendEcho builds the packet, then polls until a deadline; a reader for the
 * socket's kind fetches each arrival, and the matching code rejects whatever doesn't belong to
 * this request. WriteReply lays out successes and failures alike. The matchers, ErrorStatus and
 * WriteReply touch no socket, so they work on plain bytes. The sequence counter and the test seam
 * pointer are shared by all calls in the process.
 */
#include "netlookup/icmp/Icmp.h"

#include <time.h>  // before errqueue.h, which needs timespec

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace icmp {
namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;
constexpr size_t kIcmpHeader = 8;

using Clock = std::chrono::steady_clock;

uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Lowest byte first, whatever the machine's own order: 11010 (0x2B02) is stored as 02 2B 00 00.
void PutLe32(std::span<uint8_t> out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Ones' complement sum of big-endian 16-bit words, with an odd last byte taken as the high half of
// a word. The header 08 00 00 00 00 01 00 01 adds up to 0x0802 and gives 0xF7FD. Folding has to
// loop because adding the carry can carry again: 0x1FFFF becomes 0x10000, then 1.
uint16_t Checksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) sum += Be16(&bytes[i]);
  if (bytes.size() % 2) sum += static_cast<uint32_t>(bytes.back()) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

int FdOf(IcmpHandle handle) {
  return static_cast<int>(handle - 1);
}

// Identifiers tell our requests from other programs' pings on a raw socket (on a datagram
// socket the kernel picks them); sequence numbers tell one request of ours from the next.
uint16_t RawIdentifier() {
  // Worked out once per process, so all raw requests share it and the sequence number has to tell
  // them apart. The shift keeps the upper half of the product, where the process id is well mixed.
  static const uint16_t id = static_cast<uint16_t>((getpid() * 2654435761u) >> 16);
  return id;
}
std::atomic<uint16_t> nextSequence{1};

// Not owned: it points at the live TestSeam, or is null in normal running.
TestSeam* seam = nullptr;

int32_t SendFailureStatus(int err) {
  switch (err) {
    case ENETUNREACH:
      return IP_DEST_NET_UNREACHABLE;
    case EHOSTUNREACH:
      return IP_DEST_HOST_UNREACHABLE;
    case EMSGSIZE:
      return IP_PACKET_TOO_BIG;
    case ENOBUFS:
    case ENOMEM:
      return IP_NO_RESOURCES;
    default:
      return IP_GENERAL_FAILURE;
  }
}

// Reads one queued ICMP error of a datagram socket: the error's origin and the request it
// quotes (our own ICMP header).
std::optional<Outcome> ReadErrorQueue(int fd, const Request& request) {
  uint8_t quoted[576];
  alignas(cmsghdr) uint8_t control[512];
  sockaddr_in from{};
  iovec iov{quoted, sizeof quoted};
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  // Reads the error queue instead of the incoming data and doesn't block. An empty queue gives
  // nullopt, and the caller goes back to polling.
  ssize_t n = recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    // The length test makes sure that both the error record and the address stored behind it are
    // there before they are copied out.
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR ||
        c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in)))
      continue;
    sock_extended_err err;
    std::memcpy(&err, CMSG_DATA(c), sizeof err);
    if (err.ee_origin != SO_EE_ORIGIN_ICMP) continue;
    // The queue belongs to this socket, so the sequence number is enough to tell this request from
    // an earlier one whose error arrived late.
    if (static_cast<size_t>(n) < kIcmpHeader || quoted[0] != kEchoRequest ||
        Be16(&quoted[6]) != request.sequence)
      continue;
    auto status = ErrorStatus(err.ee_type, err.ee_code);
    if (!status) continue;
    Outcome out;
    out.status = *status;
    sockaddr_in offender;
    std::memcpy(&offender, reinterpret_cast<const uint8_t*>(CMSG_DATA(c)) + sizeof err,
                sizeof offender);
    // This is the machine that reported the error, often a router on the way and not the
    // destination; 0 when the kernel has no address for it.
    out.address = offender.sin_family == AF_INET ? offender.sin_addr.s_addr : 0;
    return out;
  }
  return std::nullopt;
}

std::optional<Outcome> ReadDatagram(int fd, const Request& request) {
  uint8_t buffer[65536];
  alignas(cmsghdr) uint8_t control[256];
  sockaddr_in from{};
  iovec iov{buffer, sizeof buffer};
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  // A datagram socket delivers the ICMP message without its IP header, so the sender comes from
  // recvmsg, and the TTL and TOS from the control messages below.
  auto out = MatchDatagramReply({buffer, static_cast<size_t>(n)}, from.sin_addr.s_addr, request);
  if (!out) return std::nullopt;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != IPPROTO_IP) continue;
    if (c->cmsg_type == IP_TTL) {
      int ttl;
      std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
      out->ttl = static_cast<uint8_t>(ttl);
    } else if (c->cmsg_type == IP_TOS) {
      out->tos = *reinterpret_cast<const uint8_t*>(CMSG_DATA(c));
    }
  }
  return out;
}

// A raw socket also receives other programs' ICMP traffic and, over loopback, our own request.
// MatchRawPacket drops that request because ErrorStatus knows no type 8.
std::optional<Outcome> ReadRaw(int fd, const Request& request) {
  uint8_t buffer[65536];
  ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0) {
    // A pending socket error (a raw socket may report some ICMP errors this way): clear it.
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    return std::nullopt;
  }
  return MatchRawPacket({buffer, static_cast<size_t>(n)}, request);
}

}  // namespace

// Gives nullopt for types that report no error, so callers ignore such messages. Unlisted codes of
// type 3, such as 1 or 13, count as host unreachable.
std::optional<int32_t> ErrorStatus(uint8_t type, uint8_t code) {
  switch (type) {
    case 3:  // destination unreachable
      switch (code) {
        case 0:
        case 6:
        case 9:
        case 11:
          return IP_DEST_NET_UNREACHABLE;
        case 2:
          return IP_DEST_PROT_UNREACHABLE;
        case 3:
          return IP_DEST_PORT_UNREACHABLE;
        case 4:
          return IP_PACKET_TOO_BIG;
        case 5:
          return IP_BAD_ROUTE;
        default:
          return IP_DEST_HOST_UNREACHABLE;
      }
    case 4:
      return IP_SOURCE_QUENCH;
    case 11:
      return code == 1 ? IP_TTL_EXPIRED_REASSEM : IP_TTL_EXPIRED_TRANSIT;
    case 12:
      return IP_PARAM_PROBLEM;
    default:
      return std::nullopt;
  }
}

std::optional<Outcome> MatchRawPacket(std::span<const uint8_t> packet, const Request& request) {
  if (packet.size() < 20 || packet[0] >> 4 != 4) return std::nullopt;
  // The low four bits count 32-bit words: a first byte of 0x45 means 5 x 4 = 20 bytes. The ICMP
  // message starts there, so options in the header move it along.
  const size_t ihl = (packet[0] & 0x0F) * 4u;
  if (ihl < 20 || packet.size() < ihl + kIcmpHeader || packet[9] != IPPROTO_ICMP)
    return std::nullopt;
  Outcome out;
  std::memcpy(&out.address, &packet[12], 4);
  out.tos = packet[1];
  // Keeps the three flag bits above the fragment offset: 0x40, don't fragment, becomes 2.
  out.flags = static_cast<uint8_t>(packet[6] >> 5);
  out.ttl = packet[8];
  const auto message = packet.subspan(ihl);
  const uint8_t type = message[0];
  if (type == kEchoReply) {
    if (Be16(&message[4]) != request.identifier || Be16(&message[6]) != request.sequence)
      return std::nullopt;
    out.isEcho = true;
    out.data.assign(message.begin() + kIcmpHeader, message.end());
    return out;
  }
  const auto status = ErrorStatus(type, message[1]);
  if (!status) return std::nullopt;
  // An error quotes the IP header and first 8 bytes of the packet that caused it.
  const auto quoted = message.subspan(kIcmpHeader);
  if (quoted.size() < 20 || quoted[0] >> 4 != 4) return std::nullopt;
  const size_t qihl = (quoted[0] & 0x0F) * 4u;
  if (qihl < 20 || quoted.size() < qihl + kIcmpHeader || quoted[9] != IPPROTO_ICMP)
    return std::nullopt;
  uint32_t quotedDestination;
  std::memcpy(&quotedDestination, &quoted[16], 4);
  const auto inner = quoted.subspan(qihl);
  // Both addresses are in network byte order, so they compare directly. The length test above
  // guarantees the 8 quoted bytes read here.
  if (quotedDestination != request.destination || inner[0] != kEchoRequest ||
      Be16(&inner[4]) != request.identifier || Be16(&inner[6]) != request.sequence)
    return std::nullopt;
  out.status = *status;
  return out;
}

std::optional<Outcome> MatchDatagramReply(std::span<const uint8_t> message, uint32_t source,
                                          const Request& request) {
  if (message.size() < kIcmpHeader || message[0] != kEchoReply ||
      Be16(&message[4]) != request.identifier || Be16(&message[6]) != request.sequence)
    return std::nullopt;
  Outcome out;
  out.isEcho = true;
  out.address = source;
  out.data.assign(message.begin() + kIcmpHeader, message.end());
  return out;
}

// Needs a buffer of at least kDataOffset bytes, or the capacity would wrap round; IcmpSendEcho
// checks this first. Data is copied only for an echo that fits, and the data area is never
// cleared, so the caller must zero it beforehand.
void WriteReply(std::span<uint8_t> reply, const Outcome& outcome, uint32_t roundTripMs) {
  std::memcpy(&reply[0], &outcome.address, 4);  // stays in network byte order
  PutLe32(reply, 4, static_cast<uint32_t>(outcome.status));
  PutLe32(reply, 8, roundTripMs);
  const size_t capacity = reply.size() - kDataOffset;
  const bool fits = outcome.data.size() <= capacity;
  // Replaces the status written just above. The size field still tells how much came back, while
  // the data pointer is 0.
  if (outcome.isEcho && !fits) PutLe32(reply, 4, static_cast<uint32_t>(IP_BUF_TOO_SMALL));
  const uint16_t size = static_cast<uint16_t>(outcome.data.size());
  PutLe32(reply, 12, size);  // the reserved word after the size stays zero
  // The data pointer is where the data sits in the caller's buffer, cut to 32 bits.
  const auto dataAt = reinterpret_cast<uintptr_t>(reply.data() + kDataOffset);
  PutLe32(reply, 16, outcome.isEcho && fits ? static_cast<uint32_t>(dataAt) : 0u);
  reply[20] = outcome.ttl;
  reply[21] = outcome.tos;
  reply[22] = outcome.flags;
  reply[23] = 0;  // no options are kept; their pointer (24..27) stays zero
  PutLe32(reply, 24, 0);
  if (outcome.isEcho && fits && !outcome.data.empty())
    std::memcpy(&reply[kDataOffset], outcome.data.data(), outcome.data.size());
}

TestSeam::TestSeam() {
  seam = this;
}

// Sets null rather than an earlier seam, so two must not be alive at once.
TestSeam::~TestSeam() {
  seam = nullptr;
}

bool RefusedForRights(int err) {
  // EACCES: the group is outside the ping range; EPERM: no CAP_NET_RAW (or a security module).
  return err == EACCES || err == EPERM;
}

IcmpHandle IcmpCreateFileOfKind(EchoSocketKind kind) {
  if (seam) {
    // Recorded before the refusal is decided, so refused attempts are listed too. Setting errno
    // copies a failing socket() call, which IcmpCreateFile relies on.
    seam->opened_.push_back(kind);
    if (const int err = seam->refusals_[static_cast<int>(kind)]) {
      errno = err;
      return 0;
    }
  }
  const int type = kind == EchoSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW;
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return 0;
  if (kind == EchoSocketKind::Datagram) {
    // The reply's TTL and TOS come as ancillary data; ICMP errors through the error queue.
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    setsockopt(fd, IPPROTO_IP, IP_RECVTOS, &on, sizeof on);
    setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  }
  // Shifted by one so that 0 can mean failure: descriptor 0 becomes handle 1, and FdOf takes the
  // one off again.
  return static_cast<IcmpHandle>(fd) + 1;
}

IcmpHandle IcmpCreateFile() {
  if (IcmpHandle h = IcmpCreateFileOfKind(EchoSocketKind::Datagram)) return h;
  // errno is still that of the failed datagram attempt. A lack of resources, such as EMFILE, ends
  // here, since a raw socket would not help.
  if (!RefusedForRights(errno)) return 0;
  return IcmpCreateFileOfKind(EchoSocketKind::Raw);
}

// Asks the kernel instead of remembering the kind, so a closed descriptor or one that is no socket
// gives nullopt.
std::optional<EchoSocketKind> KindOf(IcmpHandle handle) {
  if (handle <= 0) return std::nullopt;
  int type = 0;
  socklen_t len = sizeof type;
  if (getsockopt(FdOf(handle), SOL_SOCKET, SO_TYPE, &type, &len) != 0) return std::nullopt;
  if (type == SOCK_DGRAM) return EchoSocketKind::Datagram;
  if (type == SOCK_RAW) return EchoSocketKind::Raw;
  return std::nullopt;
}

bool IcmpCloseHandle(IcmpHandle handle) {
  return handle > 0 && close(FdOf(handle)) == 0;
}

uint32_t IcmpSendEcho(IcmpHandle handle, uint32_t destination, std::span<const uint8_t> payload,
                      const void* requestOptions, std::span<uint8_t> reply, uint32_t timeoutMs) {
  const auto kind = KindOf(handle);
  // The one failure that leaves the reply untouched; those further down write a status into it
  // before returning 0.
  if (!kind || reply.size() < kDataOffset) return 0;
  Outcome failed;
  if (requestOptions != nullptr) {
    failed.status = IP_BAD_OPTION;
    WriteReply(reply, failed, 0);
    return 0;
  }
  // The echo carries the payload back whole: when it cannot fit, do not send at all.
  if (payload.size() > reply.size() - kDataOffset) {
    failed.status = IP_BUF_TOO_SMALL;
    WriteReply(reply, failed, 0);
    return 0;
  }
  const int fd = FdOf(handle);
  Request request{destination, RawIdentifier(), nextSequence++};
  std::vector<uint8_t> packet(kIcmpHeader + payload.size());
  packet[0] = kEchoRequest;
  packet[4] = static_cast<uint8_t>(request.identifier >> 8);
  packet[5] = static_cast<uint8_t>(request.identifier);
  packet[6] = static_cast<uint8_t>(request.sequence >> 8);
  packet[7] = static_cast<uint8_t>(request.sequence);
  if (!payload.empty()) std::memcpy(&packet[kIcmpHeader], payload.data(), payload.size());
  // Summed while bytes 2 and 3 are still zero and after all other bytes are set; a later change to
  // the packet would make it wrong.
  const uint16_t sum = Checksum(packet);
  packet[2] = static_cast<uint8_t>(sum >> 8);
  packet[3] = static_cast<uint8_t>(sum);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = destination;
  // Taken before the send, so both the round trip time and the deadline include it.
  const auto start = Clock::now();
  if (sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to) < 0) {
    failed.status = SendFailureStatus(errno);
    WriteReply(reply, failed, 0);
    return 0;
  }
  if (*kind == EchoSocketKind::Datagram) {
    // The kernel put its own identifier (the socket's port) into the request.
    sockaddr_in local{};
    socklen_t len = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    // Without this, MatchDatagramReply would compare against our own number and reject every
    // reply. It is read after the send, by when the kernel has given the socket its identifier.
    request.identifier = ntohs(local.sin_port);
  }

  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Worked out anew on each pass, so stray packets and signals can't stretch the wait. Rounding
    // up turns a remaining 0.3 ms into 1, where 0 would end the loop early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::optional<Outcome> got;
    if (*kind == EchoSocketKind::Datagram && (p.revents & POLLERR)) {
      got = ReadErrorQueue(fd, request);
    } else if (p.revents & (POLLIN | POLLERR)) {
      got = *kind == EchoSocketKind::Datagram ? ReadDatagram(fd, request) : ReadRaw(fd, request);
    }
    // Someone else's packet, or a late answer to an earlier request: keep waiting for ours.
    if (!got) continue;
    const auto rtt = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    WriteReply(reply, *got, static_cast<uint32_t>(rtt.count()));
    // An ICMP error or an echo too big for the buffer also ends the wait, but returns 0 with its
    // status in the reply.
    return got->isEcho && got->data.size() <= reply.size() - kDataOffset ? 1 : 0;
  }
  failed.status = IP_REQ_TIMED_OUT;
  WriteReply(reply, failed, 0);
  return 0;
}

}  // namespace icmp

// The ICMP reply matching on any packet, and the reply buffer written from what it matched.
// Whatever it accepts must really answer the request in flight; well-formed answers built from
// the input must be accepted.
//
// Input: a mode byte (bit 0: raw socket or datagram socket; bits 1-2: the packet as given, an
// echo reply built for the request, or an ICMP error quoting the request), the request
// (destination 4 bytes as on the wire, identifier and sequence big-endian), a byte for the
// reply buffer's length, then the packet or the pieces it is built from.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "netlookup/icmp/Icmp.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// An IPv4 header of 20 + 4 * extra bytes carrying ICMP, options filled from the input.
Bytes IpHeader(fuzz::Input& in, uint32_t source, uint32_t destination) {
  const size_t extra = in.Byte() % 11;
  Bytes h(20 + 4 * extra);
  h[0] = static_cast<uint8_t>(0x40 | (5 + extra));
  h[1] = in.Byte();  // tos
  h[6] = in.Byte();  // flags and fragment offset
  h[8] = in.Byte();  // ttl
  h[9] = 1;          // ICMP
  std::memcpy(&h[12], &source, 4);
  std::memcpy(&h[16], &destination, 4);
  for (size_t i = 20; i < h.size(); ++i) h[i] = in.Byte();
  return h;
}

Bytes IcmpHeader(uint8_t type, uint8_t code, uint16_t identifier, uint16_t sequence) {
  Bytes m(8);
  m[0] = type;
  m[1] = code;
  PutBe16(&m[4], identifier);
  PutBe16(&m[6], sequence);
  return m;
}

void Append(Bytes& to, std::span<const uint8_t> more) {
  to.insert(to.end(), more.begin(), more.end());
}

// What a matched packet must be: the request's own reply or an error about the request.
void CheckRawOutcome(std::span<const uint8_t> p, const icmp::Request& request,
                     const icmp::Outcome& out) {
  FUZZ_CHECK(p.size() >= 28 && p[0] >> 4 == 4 && p[9] == 1, "raw: accepted a non-ICMP packet");
  const size_t ihl = (p[0] & 15) * 4u;
  FUZZ_CHECK(ihl >= 20 && p.size() >= ihl + 8, "raw: accepted a packet shorter than its headers");
  uint32_t source;
  std::memcpy(&source, &p[12], 4);
  FUZZ_CHECK(out.address == source && out.ttl == p[8] && out.tos == p[1] && out.flags == p[6] >> 5,
             "raw: address or IP fields not those of the packet");
  const auto m = p.subspan(ihl);
  if (out.isEcho) {
    FUZZ_CHECK(m[0] == 0 && Be16(&m[4]) == request.identifier && Be16(&m[6]) == request.sequence,
               "raw: accepted an echo reply to another request");
    FUZZ_CHECK(out.status == icmp::IP_SUCCESS, "raw: echo reply with status %d", out.status);
    FUZZ_CHECK(out.data.size() == m.size() - 8 &&
                   std::equal(out.data.begin(), out.data.end(), m.begin() + 8),
               "raw: echo data not the packet's");
    return;
  }
  const auto status = icmp::ErrorStatus(m[0], m[1]);
  FUZZ_CHECK(status && *status == out.status, "raw: error status %d for type %u code %u",
             out.status, m[0], m[1]);
  FUZZ_CHECK(out.data.empty(), "raw: an error carries data");
  const auto q = m.subspan(8);
  FUZZ_CHECK(q.size() >= 28 && q[0] >> 4 == 4 && q[9] == 1, "raw: error quotes no ICMP packet");
  const size_t qihl = (q[0] & 15) * 4u;
  FUZZ_CHECK(qihl >= 20 && q.size() >= qihl + 8, "raw: error quotes a short packet");
  uint32_t quotedDestination;
  std::memcpy(&quotedDestination, &q[16], 4);
  const auto inner = q.subspan(qihl);
  FUZZ_CHECK(quotedDestination == request.destination && inner[0] == 8 &&
                 Be16(&inner[4]) == request.identifier && Be16(&inner[6]) == request.sequence,
             "raw: accepted an error about another request");
}

void CheckDatagramOutcome(std::span<const uint8_t> m, uint32_t source, const icmp::Request& request,
                          const icmp::Outcome& out) {
  FUZZ_CHECK(m.size() >= 8 && m[0] == 0 && Be16(&m[6]) == request.sequence &&
                 Be16(&m[4]) == request.identifier,
             "datagram: accepted something that is no reply to the request");
  FUZZ_CHECK(out.isEcho && out.status == icmp::IP_SUCCESS && out.address == source,
             "datagram: outcome fields wrong");
  FUZZ_CHECK(out.data.size() == m.size() - 8 &&
                 std::equal(out.data.begin(), out.data.end(), m.begin() + 8),
             "datagram: echo data not the message's");
}

// The reply buffer as the echo window reads it.
void CheckReply(const icmp::Outcome& out, size_t replySize, uint32_t rtt) {
  std::vector<uint8_t> buffer(replySize, 0);
  const std::span<uint8_t> reply(buffer);
  icmp::WriteReply(reply, out, rtt);
  const size_t capacity = replySize - icmp::kDataOffset;
  const bool fits = out.data.size() <= capacity;
  uint32_t address;
  std::memcpy(&address, &buffer[0], 4);
  FUZZ_CHECK(address == out.address, "reply: address");
  const uint32_t status = out.isEcho && !fits ? icmp::IP_BUF_TOO_SMALL : out.status;
  FUZZ_CHECK(Le32(&buffer[4]) == status, "reply: status %u, expected %u", Le32(&buffer[4]), status);
  FUZZ_CHECK(Le32(&buffer[8]) == rtt, "reply: round trip");
  FUZZ_CHECK(Le32(&buffer[12]) == static_cast<uint16_t>(out.data.size()), "reply: data size");
  const auto dataAt = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer.data() + 28));
  FUZZ_CHECK(Le32(&buffer[16]) == (out.isEcho && fits ? dataAt : 0u), "reply: data pointer");
  FUZZ_CHECK(buffer[20] == out.ttl && buffer[21] == out.tos && buffer[22] == out.flags &&
                 buffer[23] == 0 && Le32(&buffer[24]) == 0,
             "reply: options");
  for (size_t i = 0; i < capacity; ++i) {
    const uint8_t expected = out.isEcho && fits && i < out.data.size() ? out.data[i] : 0;
    FUZZ_CHECK(buffer[28 + i] == expected, "reply: data byte %zu", i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  icmp::Request request{};
  const auto destination = in.Bytes(4);
  std::memcpy(&request.destination, destination.data(), destination.size());
  request.identifier = in.Word();
  request.sequence = in.Word();
  const size_t replySize = icmp::kDataOffset + in.Byte() % 260;
  const bool raw = (mode & 1) == 0;
  const int build = (mode >> 1) & 3;

  Bytes packet;
  bool mustMatch = false;
  std::optional<int32_t> errorStatus;
  const uint32_t peer = 0x0100007F ^ (static_cast<uint32_t>(mode) << 24);
  if (build == 1) {  // the reply to the request
    if (raw) packet = IpHeader(in, peer, 0x0100007F);
    Append(packet, IcmpHeader(0, in.Byte(), request.identifier, request.sequence));
    const auto payload = in.Rest();
    Append(packet, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
    mustMatch = true;
  } else if (build == 2 && raw) {  // an error about the request, quoting its start
    const uint8_t type = in.Byte(), code = in.Byte();
    packet = IpHeader(in, peer, 0x0100007F);
    Append(packet, IcmpHeader(type, code, 0, 0));
    Append(packet, IpHeader(in, 0x0100007F, request.destination));
    Append(packet, IcmpHeader(8, 0, request.identifier, request.sequence));
    const auto tail = in.Rest();
    Append(packet, {reinterpret_cast<const uint8_t*>(tail.data()), tail.size()});
    errorStatus = icmp::ErrorStatus(type, code);
    mustMatch = errorStatus.has_value();
  } else {
    const auto rest = in.Rest();
    packet.assign(rest.begin(), rest.end());
  }

  // The packet in a block of its own size, so a read past its end is caught.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[packet.size()]);
  if (!packet.empty()) std::memcpy(exact.get(), packet.data(), packet.size());
  const std::span<const uint8_t> view(exact.get(), packet.size());

  std::optional<icmp::Outcome> out;
  if (raw) {
    out = icmp::MatchRawPacket(view, request);
    if (out) CheckRawOutcome(view, request, *out);
  } else {
    out = icmp::MatchDatagramReply(view, peer, request);
    if (out) CheckDatagramOutcome(view, peer, request, *out);
  }
  FUZZ_CHECK(!mustMatch || out, "a well-formed answer to the request was not taken");
  if (errorStatus) FUZZ_CHECK(!out->isEcho && out->status == *errorStatus, "error taken wrongly");
  if (out) CheckReply(*out, replySize, static_cast<uint32_t>(size));
  return 0;
}

/*
 * Checks the echo layer at two levels. Crafted packets go straight into the matching, status and
 * reply-writing functions with no socket involved; the IcmpEcho tests then use real sockets, most
 * of them inside an IsolatedNetwork whose options set how the kernel treats pings. Results are
 * read back from the reply buffer by byte offset. Where the kernel is told to ignore echo
 * requests, a test either waits for the timeout or starts a thread that answers in the kernel's
 * place. Tests that need rights the process may lack skip instead of failing.
 */
#include "netlookup/icmp/Icmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "netlookup/testing/IsolatedNetwork.h"

namespace icmp {
namespace {

using netlookup::testing::IsolatedNetwork;
using netlookup::testing::IsolationOptions;
using Bytes = std::vector<uint8_t>;

// In memory on a little-endian machine this is 7F 00 00 01, so copying it into a header puts 127
// first. Read as a plain number it is 16777343, the value the echo tests expect at offset 0.
constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 in network byte order
constexpr uint32_t kRouter = 0x010A0A0A;    // 10.10.10.1
// Identifier and sequence are in host order here; Icmp() writes them big-endian, so 0xBEEF becomes
// the bytes BE EF.
constexpr Request kRequest{kLoopback, 0xBEEF, 7};

// The top byte is cast before its shift because a value of 128 or more shifted by 24 does not fit
// a signed int.
uint32_t Le32(const std::array<uint8_t, kReplySize>& r, size_t at) {
  return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<uint32_t>(r[at + 3]) << 24;
}

// 0x45 means version 4 and a header of five 4-byte words, 20 bytes. Total length and checksum stay
// zero, so these packets can match only as long as the matching does not insist on them. Byte 9 is
// the protocol, 1 for ICMP.
Bytes IpHeader(uint32_t source, uint32_t destination, uint8_t ttl = 64, uint8_t tos = 0) {
  Bytes h(20, 0);
  h[0] = 0x45;
  h[1] = tos;
  h[6] = 0x40;  // don't fragment
  h[8] = ttl;
  h[9] = 1;
  std::memcpy(&h[12], &source, 4);
  std::memcpy(&h[16], &destination, 4);
  return h;
}

// Leaves the checksum, bytes 2 and 3, at zero. That is enough for the matching functions; a
// message that goes through a real socket needs it filled in first, as RouterOnLoopback does.
Bytes Icmp(uint8_t type, uint8_t code, uint16_t id, uint16_t seq, const std::string& data) {
  Bytes m(8 + data.size(), 0);
  const uint8_t header[8] = {
      type, code, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8), uint8_t(seq)};
  std::copy(header, header + 8, m.begin());
  std::copy(data.begin(), data.end(), m.begin() + 8);
  return m;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An ICMP error from the router quoting a request with this identifier and sequence.
Bytes ErrorPacket(uint8_t type, uint8_t code, uint16_t id, uint16_t seq, uint32_t quotedTo) {
  // An ICMP error quotes the IP header and at least the first 8 bytes of the packet it is about,
  // so a request without data is enough. The quoted identifier lands at offset 52: 20 for the
  // outer header, 8 for the error, 20 for the quoted header and 4 into the quoted request.
  Bytes quoted = Cat(IpHeader(kLoopback, quotedTo), Icmp(8, 0, id, seq, ""));
  return Cat(IpHeader(kRouter, kLoopback, 250), Cat(Bytes{type, code, 0, 0, 0, 0, 0, 0}, quoted));
}

TEST(IcmpMatch, RawSocketTakesOnlyTheReplyToThisRequest) {
  struct Case {
    const char* what;
    Bytes packet;
    std::optional<int32_t> status;
  };
  // A row with nullopt is a packet the receiver has to pass over while it goes on waiting; a row
  // with a status ends the wait.
  const Case cases[] = {
      {"our reply", Cat(IpHeader(kLoopback, kLoopback), Icmp(0, 0, 0xBEEF, 7, "hi")), IP_SUCCESS},
      {"our own request looped back",
       Cat(IpHeader(kLoopback, kLoopback), Icmp(8, 0, 0xBEEF, 7, "hi")), std::nullopt},
      {"another program's ping", Cat(IpHeader(kLoopback, kLoopback), Icmp(0, 0, 0x1234, 7, "hi")),
       std::nullopt},
      {"an earlier request of ours",
       Cat(IpHeader(kLoopback, kLoopback), Icmp(0, 0, 0xBEEF, 6, "hi")), std::nullopt},
      {"host unreachable for us", ErrorPacket(3, 1, 0xBEEF, 7, kLoopback),
       IP_DEST_HOST_UNREACHABLE},
      {"ttl expired for us", ErrorPacket(11, 0, 0xBEEF, 7, kLoopback), IP_TTL_EXPIRED_TRANSIT},
      {"an error for someone else's request", ErrorPacket(3, 1, 0x1234, 7, kLoopback),
       std::nullopt},
      {"an error for another destination", ErrorPacket(3, 1, 0xBEEF, 7, kRouter), std::nullopt},
      {"a redirect", ErrorPacket(5, 1, 0xBEEF, 7, kLoopback), std::nullopt},
      {"truncated", Bytes{0x45, 0, 0, 28}, std::nullopt},
      {"not ICMP", Cat(IpHeader(kLoopback, kLoopback), Bytes(8, 0)), std::nullopt},
  };
  // Each case is copied because the table is const and one packet is patched: 17 is UDP's protocol
  // number.
  for (Case c : cases) {
    if (std::string(c.what) == "not ICMP") c.packet[9] = 17;
    auto got = MatchRawPacket(c.packet, kRequest);
    // This must stop the test on a mismatch: only when both sides agree does a value in got
    // guarantee one in c.status, which is dereferenced below.
    ASSERT_EQ(got.has_value(), c.status.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->status, *c.status) << c.what;
    }
  }
  auto reply = MatchRawPacket(
      Cat(IpHeader(kLoopback, kLoopback, 61, 0x10), Icmp(0, 0, 0xBEEF, 7, "hi")), kRequest);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->isEcho);
  EXPECT_EQ(reply->data, (Bytes{'h', 'i'}));
  EXPECT_EQ(reply->address, kLoopback);
  EXPECT_EQ(reply->ttl, 61);
  EXPECT_EQ(reply->tos, 0x10);
  // The flags are the top three bits of header byte 6: 0x40 >> 5 is 2.
  EXPECT_EQ(reply->flags, 2);  // don't fragment
  auto error = MatchRawPacket(ErrorPacket(3, 0, 0xBEEF, 7, kLoopback), kRequest);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->isEcho);
  EXPECT_EQ(error->address, kRouter);  // the router that reported it
  EXPECT_TRUE(error->data.empty());
}

TEST(IcmpMatch, DatagramSocketChecksIdentifierAndSequence) {
  EXPECT_TRUE(MatchDatagramReply(Icmp(0, 0, 0xBEEF, 7, "x"), kLoopback, kRequest));
  EXPECT_FALSE(MatchDatagramReply(Icmp(0, 0, 0xBEEF, 8, "x"), kLoopback, kRequest));
  EXPECT_FALSE(MatchDatagramReply(Icmp(0, 0, 0xBEEE, 7, "x"), kLoopback, kRequest));
  // Three bytes are fewer than the 8-byte ICMP header, so there is no identifier or sequence to
  // compare.
  EXPECT_FALSE(MatchDatagramReply(Bytes{0, 0, 0}, kLoopback, kRequest));
}

TEST(IcmpMatch, ErrorTypesAndCodesMapToStatuses) {
  struct Case {
    uint8_t type, code;
    std::optional<int32_t> status;
  };
  // Several codes share a status: 3/6 gives the same as 3/0, and 3/10 and 3/13 the same as 3/1.
  // The last three rows are an echo reply, a redirect and an echo request, none of which reports a
  // failure of the request.
  const Case cases[] = {
      {3, 0, IP_DEST_NET_UNREACHABLE},
      {3, 1, IP_DEST_HOST_UNREACHABLE},
      {3, 2, IP_DEST_PROT_UNREACHABLE},
      {3, 3, IP_DEST_PORT_UNREACHABLE},
      {3, 4, IP_PACKET_TOO_BIG},
      {3, 5, IP_BAD_ROUTE},
      {3, 6, IP_DEST_NET_UNREACHABLE},
      {3, 10, IP_DEST_HOST_UNREACHABLE},
      {3, 13, IP_DEST_HOST_UNREACHABLE},
      {4, 0, IP_SOURCE_QUENCH},
      {11, 0, IP_TTL_EXPIRED_TRANSIT},
      {11, 1, IP_TTL_EXPIRED_REASSEM},
      {12, 0, IP_PARAM_PROBLEM},
      {0, 0, std::nullopt},
      {5, 0, std::nullopt},
      {8, 0, std::nullopt},
  };
  // The casts to int make a failure print numbers; a uint8_t would be printed as a character.
  for (const Case& c : cases)
    EXPECT_EQ(ErrorStatus(c.type, c.code), c.status) << int(c.type) << "/" << int(c.code);
}

TEST(IcmpReply, RecordLayoutIsLittleEndianWithDataAt28) {
  std::array<uint8_t, kReplySize> r{};
  Outcome o;
  o.isEcho = true;
  o.address = 0xC800000A;  // 10.0.0.200
  o.data = {'E', 'c', 'h', 'o'};
  o.ttl = 64;
  o.tos = 3;
  o.flags = 2;
  // The four bytes of this round trip time all differ, so a swapped byte order would show in the
  // check of offsets 8 to 11.
  WriteReply(r, o, 0x01020304);
  EXPECT_EQ((std::array<uint8_t, 4>{r[0], r[1], r[2], r[3]}),
            (std::array<uint8_t, 4>{10, 0, 0, 200}));
  EXPECT_EQ(Le32(r, 4), 0u);
  EXPECT_EQ((std::array<uint8_t, 4>{r[8], r[9], r[10], r[11]}),
            (std::array<uint8_t, 4>{4, 3, 2, 1}));
  EXPECT_EQ(Le32(r, 12), 4u);
  // The pointer field has only four bytes, so in a 64-bit process it holds the low half of the
  // data's address.
  EXPECT_EQ(Le32(r, 16), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r.data() + 28)));
  EXPECT_EQ((std::array<uint8_t, 8>{r[20], r[21], r[22], r[23], r[24], r[25], r[26], r[27]}),
            (std::array<uint8_t, 8>{64, 3, 2, 0, 0, 0, 0, 0}));
  // Five bytes are compared for four of data: the fifth is the zero left from the cleared buffer.
  // The explicit length keeps that zero in the expected string.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&r[28]), 5), std::string("Echo\0", 5));

  std::array<uint8_t, kReplySize> big{};
  // 251 bytes, one more than the buffer has room for. The outcome is then a status with a null
  // data pointer, not shortened data.
  o.data.assign(kDataCapacity + 1, 'x');
  WriteReply(big, o, 1);
  EXPECT_EQ(Le32(big, 4), static_cast<uint32_t>(IP_BUF_TOO_SMALL));
  EXPECT_EQ(Le32(big, 16), 0u);
  EXPECT_EQ(big[28], 0);  // the data area is never overrun
}

// One echo through a handle of the given kind: the reply record and how long it took.
struct Sent {
  std::array<uint8_t, kReplySize> reply{};
  uint32_t returned = 0;
  std::chrono::milliseconds took{};
};

Sent Echo(IcmpHandle h, uint32_t to, const std::string& payload, uint32_t timeoutMs = 500) {
  Sent s;
  // A steady clock, so that a change of the system time during the wait cannot distort the
  // measured duration.
  const auto start = std::chrono::steady_clock::now();
  s.returned =
      IcmpSendEcho(h, to, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()},
                   nullptr, s.reply, timeoutMs);
  s.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  return s;
}

void ExpectLoopbackEcho(IcmpHandle h, const char* kind) {
  // An ordinary payload, an empty one, and one of 250 bytes that fills the data area exactly.
  for (const std::string& payload :
       {std::string("Echo this"), std::string(), std::string(250, 'z')}) {
    Sent s = Echo(h, kLoopback, payload);
    EXPECT_EQ(s.returned, 1u) << kind;
    EXPECT_EQ(Le32(s.reply, 4), 0u) << kind;
    EXPECT_EQ(Le32(s.reply, 0), 16777343u) << kind;
    EXPECT_LT(Le32(s.reply, 8), 500u) << kind;
    EXPECT_EQ(Le32(s.reply, 12), payload.size()) << kind;
    EXPECT_GT(s.reply[20], 0) << kind << ": the reply's time to live";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&s.reply[28]), payload.size()), payload) << kind;
  }
}

TEST(IcmpEcho, RawSocketEchoesOverLoopback) {
  IcmpHandle h = IcmpCreateFileOfKind(EchoSocketKind::Raw);
  if (!h) GTEST_SKIP() << "raw ICMP sockets need CAP_NET_RAW";
  if (!netlookup::testing::LoopbackIsUp()) GTEST_SKIP() << "the loopback interface is down here";
  EXPECT_EQ(KindOf(h), EchoSocketKind::Raw);
  ExpectLoopbackEcho(h, "raw");
  EXPECT_TRUE(IcmpCloseHandle(h));
}

TEST(IcmpEcho, DatagramSocketEchoesWhereThePingGroupAllowsIt) {
  IsolatedNetwork net({.allowPingSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  IcmpHandle h = IcmpCreateFile();  // the unprivileged kind comes first
  ASSERT_NE(h, 0);
  EXPECT_EQ(KindOf(h), EchoSocketKind::Datagram);
  ExpectLoopbackEcho(h, "datagram");
  EXPECT_TRUE(IcmpCloseHandle(h));
}

TEST(IcmpEcho, NoReplyTimesOutAfterTheTimeout) {
  IsolatedNetwork net({.ignoreEchoRequests = true, .allowPingSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  for (EchoSocketKind kind : {EchoSocketKind::Datagram, EchoSocketKind::Raw}) {
    IcmpHandle h = IcmpCreateFileOfKind(kind);
    // A kind the system refuses is passed over, so the test still covers whichever kind can be
    // opened.
    if (!h) continue;
    Sent s = Echo(h, kLoopback, "Echo this");
    EXPECT_EQ(s.returned, 0u);
    EXPECT_EQ(Le32(s.reply, 4), static_cast<uint32_t>(IP_REQ_TIMED_OUT));
    EXPECT_EQ(Le32(s.reply, 0), 0u);
    EXPECT_EQ(s.reply[28], 0);
    // The timeout is Echo's default of 500 ms. The lower bound leaves 10 ms for rounding, as the
    // cast to milliseconds cuts off fractions; the upper one leaves room for a busy machine.
    EXPECT_GE(s.took.count(), 490);
    EXPECT_LT(s.took.count(), 1500);
    IcmpCloseHandle(h);
  }
}

TEST(IcmpEcho, LocalFailuresBecomeStatusesWithoutWaiting) {
  IsolatedNetwork net({.allowPingSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  IcmpHandle h = IcmpCreateFile();
  ASSERT_NE(h, 0);
  Sent noRoute = Echo(h, 0x0101010A, "x");  // 10.1.1.1: only loopback exists here
  EXPECT_EQ(Le32(noRoute.reply, 4), static_cast<uint32_t>(IP_DEST_NET_UNREACHABLE));
  // Well under the 500 ms timeout, which shows that the status came from the failed send and not
  // from a wait that ran out.
  EXPECT_LT(noRoute.took.count(), 400);
  Sent tooBig = Echo(h, kLoopback, std::string(kDataCapacity + 1, 'x'));
  EXPECT_EQ(Le32(tooBig.reply, 4), static_cast<uint32_t>(IP_BUF_TOO_SMALL));
  EXPECT_EQ(tooBig.reply[28], 0);
  std::array<uint8_t, kReplySize> r{};
  const uint8_t options[8] = {};
  // The options are eight zero bytes: passing a pointer at all is what gets the request turned
  // down, before anything is echoed.
  EXPECT_EQ(IcmpSendEcho(h, kLoopback, {}, options, r, 500), 0u);
  EXPECT_EQ(Le32(r, 4), static_cast<uint32_t>(IP_BAD_OPTION));
  IcmpCloseHandle(h);
  EXPECT_EQ(IcmpSendEcho(0, kLoopback, {}, nullptr, r, 500), 0u);
  EXPECT_FALSE(IcmpCloseHandle(0));
}

// The Internet checksum: the sum of big-endian 16-bit words, an odd last byte padded with zero,
// carries folded back in, then inverted. FF FF 00 02 sums to 0x10001, folds to 0x0002 and gives
// 0xFFFD. The checksum field itself must still be zero when this runs.
uint16_t Checksum(const Bytes& b) {
  uint32_t sum = 0;
  for (size_t i = 0; i < b.size(); i += 2) sum += b[i] << 8 | (i + 1 < b.size() ? b[i + 1] : 0);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// Plays a router on this thread's loopback: waits for the next echo request, then sends
// another program's echo reply (which must be ignored) and an ICMP error quoting the request.
class RouterOnLoopback {
 public:
  // Returns only after the thread has reported whether its raw socket is open, so a request sent
  // once Ready() is true cannot arrive before there is a socket to see it.
  RouterOnLoopback(uint8_t type, uint8_t code) {
    // A network namespace belongs to a thread, and thread-self names the calling one's; /proc/self
    // would name that of the main thread.
    const int ns = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int ready[2];
    if (pipe(ready) != 0) return;
    thread_ = std::thread([=] {
      char ok = setns(ns, CLONE_NEWNET) == 0 ? 1 : 0;
      const int raw = ok ? socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP) : -1;
      // Failure is reported through the pipe as well. The write end stays open in this process
      // until the constructor has read, so without a byte its read would never return.
      ok = raw >= 0;
      (void)!write(ready[1], &ok, 1);
      if (!ok) return;
      // If no packet comes for two seconds, recv fails and the loop ends, so the join in the
      // destructor does not hang when no request is sent.
      timeval wait{2, 0};
      setsockopt(raw, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      uint8_t buf[2048];
      for (;;) {
        const ssize_t n = recv(raw, buf, sizeof buf, 0);
        if (n <= 0) break;
        // A raw socket delivers the IP header too. Its low four bits count 4-byte words, so 0x45
        // gives 5 * 4 = 20 bytes before the ICMP type.
        const size_t ihl = (buf[0] & 0x0F) * 4u;
        if (static_cast<size_t>(n) < ihl + 8 || buf[ihl] != 8) continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = kLoopback;
        const uint16_t id = buf[ihl + 4] << 8 | buf[ihl + 5],
                       seq = buf[ihl + 6] << 8 | buf[ihl + 7];
        // The decoy keeps the sequence and changes only the identifier, so the identifier alone
        // tells it from a real reply.
        Bytes decoy = Icmp(0, 0, static_cast<uint16_t>(id + 1), seq, "not yours");
        const uint16_t dsum = Checksum(decoy);
        decoy[2] = uint8_t(dsum >> 8), decoy[3] = uint8_t(dsum);
        sendto(raw, decoy.data(), decoy.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        Bytes error = {type, code, 0, 0, 0, 0, 0, 0};
        // Quotes the request's IP header and its first 8 bytes, where the identifier and sequence
        // are. The checksum is computed after this because it covers the quoted bytes too.
        error.insert(error.end(), buf, buf + ihl + 8);
        const uint16_t esum = Checksum(error);
        error[2] = uint8_t(esum >> 8), error[3] = uint8_t(esum);
        sendto(raw, error.data(), error.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        break;
      }
      close(raw);
    });
    char ok = 0;
    ready_ = read(ready[0], &ok, 1) == 1 && ok;
    // Once the byte has been read, the thread has finished with the write end and the namespace
    // descriptor, so both can be closed here.
    close(ready[0]);
    close(ready[1]);
    close(ns);
  }
  ~RouterOnLoopback() {
    // No thread exists if the pipe could not be made. One that does must be joined, since
    // destroying a joinable std::thread ends the process.
    if (thread_.joinable()) thread_.join();
  }
  bool Ready() const { return ready_; }

 private:
  std::thread thread_;
  bool ready_ = false;
};

TEST(IcmpEcho, ErrorsAboutTheRequestAreReportedOnBothKinds) {
  IsolatedNetwork net({.ignoreEchoRequests = true, .allowPingSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  struct Case {
    uint8_t type, code;
    int32_t status;
  };
  const Case cases[] = {{3, 1, IP_DEST_HOST_UNREACHABLE}, {11, 0, IP_TTL_EXPIRED_TRANSIT}};
  for (EchoSocketKind kind : {EchoSocketKind::Datagram, EchoSocketKind::Raw}) {
    for (const Case& c : cases) {
      IcmpHandle h = IcmpCreateFileOfKind(kind);
      ASSERT_NE(h, 0);
      // It has to be listening before Echo, which blocks until an answer or the timeout. It
      // answers a single request, so each case gets its own, joined at the end of the iteration.
      RouterOnLoopback router(c.type, c.code);
      if (!router.Ready()) GTEST_SKIP() << "playing the router needs a raw socket";
      Sent s = Echo(h, kLoopback, "Echo this");
      const char* what = kind == EchoSocketKind::Raw ? "raw" : "datagram";
      EXPECT_EQ(s.returned, 0u) << what;
      EXPECT_EQ(Le32(s.reply, 4), static_cast<uint32_t>(c.status)) << what;
      EXPECT_EQ(Le32(s.reply, 0), 16777343u) << what;  // the reporting router
      EXPECT_EQ(s.reply[28], 0) << what;               // the decoy's data is not taken
      // Below the 500 ms timeout, so it was the error that ended the wait.
      EXPECT_LT(s.took.count(), 400) << what;
      IcmpCloseHandle(h);
    }
  }
}

}  // namespace
}  // namespace icmp

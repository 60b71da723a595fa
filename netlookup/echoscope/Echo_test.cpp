/*
 * Checks the status texts, the decoding of the reply record, name lookup, the quoting in the
 * rights advice and the early failures of SendEcho. No test here needs an answer from a remote
 * host: the SendEcho cases stop at the address text or at the missing handle. Tests that depend on
 * the network's state build an IsolatedNetwork first and skip when it reports a failure.
 */
#include "netlookup/echoscope/Echo.h"

#include <gtest/gtest.h>

#include <climits>

#include "netlookup/echoscope/EchoStatus.h"
#include "netlookup/testing/IsolatedNetwork.h"
#include "netlookup/wsock/Winsock.h"

namespace echoscope {
namespace {

using netlookup::testing::IsolatedNetwork;

TEST(EchoStatusText, EveryCodeAndTheDefault) {
  struct Case {
    int32_t code;
    const char* text;
  };
  // Whole lines are spelled out instead of being built from the table, so a change to a code, a
  // text or the spacing fails here.
  const Case cases[] = {
      {0, "0   [ ip success ]"},
      {500, "500   [ ping timeout ]"},
      {11001, "11001   [ ip buf too_small ]"},
      {11002, "11002   [ ip dest net unreachable ]"},
      {11003, "11003   [ ip dest host unreachable ]"},
      {11004, "11004   [ ip dest prot unreachable ]"},
      {11005, "11005   [ ip dest port unreachable ]"},
      {11006, "11006   [ ip no resources ]"},
      {11007, "11007   [ ip bad option ]"},
      {11008, "11008   [ ip hw_error ]"},
      {11009, "11009   [ ip packet too_big ]"},
      {11010, "11010   [ ip req timed out ]"},
      {11011, "11011   [ ip bad req ]"},
      {11012, "11012   [ ip bad route ]"},
      {11013, "11013   [ ip ttl expired transit ]"},
      {11014, "11014   [ ip ttl expired reassem ]"},
      {11015, "11015   [ ip param_problem ]"},
      {11016, "11016   [ ip source quench ]"},
      {11017, "11017   [ ip option too_big ]"},
      {11018, "11018   [ ip bad destination ]"},
      {11019, "11019   [ ip addr deleted ]"},
      {11020, "11020   [ ip spec mtu change ]"},
      {11021, "11021   [ ip mtu_change ]"},
      {11022, "11022   [ ip unload ]"},
      {11023, "11023   [ ip addr added ]"},
      {11050, "11050   [ ip general failure ]"},
      {11255, "11255   [ ip pending ]"},
      {-1, "-1   [ inet_addr: bad IP format ]"},
      // The gaps and everything else take the default.
      {11024, "11024   [ unknown  msg returned ]"},
      {11049, "11049   [ unknown  msg returned ]"},
      {11051, "11051   [ unknown  msg returned ]"},
      {11254, "11254   [ unknown  msg returned ]"},
      {11256, "11256   [ unknown  msg returned ]"},
      {501, "501   [ unknown  msg returned ]"},
      {1, "1   [ unknown  msg returned ]"},
      {-2, "-2   [ unknown  msg returned ]"},
      {-11010, "-11010   [ unknown  msg returned ]"},
      {INT32_MAX, "2147483647   [ unknown  msg returned ]"},
      {INT32_MIN, "-2147483648   [ unknown  msg returned ]"},
  };
  for (const Case& c : cases) EXPECT_EQ(EchoStatusText(c.code), c.text) << c.code;
}

TEST(DottedAddress, BytesInMemoryOrderWithoutLeadingZeros) {
  struct Case {
    std::array<uint8_t, 4> bytes;
    const char* text;
  };
  // The all-zero and all-255 rows cover both ends of a byte's range; the last row mixes one, two
  // and three digits, so padding would show.
  const Case cases[] = {
      {{0x7F, 0, 0, 1}, "127.0.0.1"},
      {{0, 0, 0, 0}, "0.0.0.0"},
      {{255, 255, 255, 255}, "255.255.255.255"},
      {{10, 0, 0, 200}, "10.0.0.200"},
      {{1, 20, 100, 9}, "1.20.100.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(DottedAddress(c.bytes), c.text);
}

TEST(EchoReply, FieldsReadLittleEndianAndSigned) {
  EchoReply r;
  // Five fields of four bytes each, at offsets 0, 4, 8, 12 and 16. The status bytes 1A 2B 00 00
  // differ from each other, so a wrong byte order cannot pass.
  const uint8_t head[20] = {10, 0, 0, 200, 0x1A, 0x2B, 0,    0,    3,    0,
                            0,  0, 9, 0,   0,    0,    0x10, 0x20, 0x30, 0xF0};
  std::copy(std::begin(head), std::end(head), r.bytes.begin());
  EXPECT_EQ(r.Address(), -939524086);  // 10.0.0.200: a last byte of 128 or more is negative
  EXPECT_EQ(r.Status(), 0x2B1A);
  EXPECT_EQ(r.RoundTripTime(), 3);
  EXPECT_EQ(r.DataSize(), 9);
  // The top byte F0 sets the sign bit, so the expected value goes through the same cast to a
  // signed number.
  EXPECT_EQ(r.DataPointer(), static_cast<int32_t>(0xF0302010u));
  // The data area is still zero here, so the text ends before its first character.
  EXPECT_EQ(r.DataText(), "");
  // The data area starts at byte 28. Filling to the end of the record leaves no NUL in it, so only
  // the capacity of 250 stops the scan.
  std::fill(r.bytes.begin() + 28, r.bytes.end(), 'q');
  EXPECT_EQ(r.DataText(), std::string(250, 'q'));  // no NUL: the whole area
  // A NUL in the fifth data byte leaves four characters, although more q's follow it.
  r.bytes[28 + 4] = 0;
  EXPECT_EQ(r.DataText(), "qqqq");
}

TEST(ResolveHostAddress, FirstIPv4AddressOrEmpty) {
  IsolatedNetwork net;  // unknown names fail here without a query leaving the machine
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  wsock::TestSeam seam;
  // This must come before WSAStartup: the same name resolves two lines further down, so only the
  // missing start-up can explain the empty result.
  EXPECT_EQ(ResolveHostAddress("localhost"), "");  // the sockets layer is not started
  ASSERT_EQ(wsock::WSAStartup(0x0101, nullptr), 0);
  EXPECT_EQ(ResolveHostAddress("localhost"), "127.0.0.1");
  EXPECT_EQ(ResolveHostAddress("10.0.0.200"), "10.0.0.200");
  // The lookup accepts this address, while SendEcho rejects the same text.
  EXPECT_EQ(ResolveHostAddress("255.255.255.255"), "255.255.255.255");
  EXPECT_EQ(ResolveHostAddress("no-such-host.invalid"), "");
  // The length 14 is nine letters, the NUL and four more letters. Without it the string would end
  // at the NUL, and the cut made inside ResolveHostAddress would go untested.
  EXPECT_EQ(ResolveHostAddress(std::string("localhost\0junk", 14)), "127.0.0.1");
  wsock::WSACleanup();
}

TEST(EchoRightsAdvice, QuotesAProgramPathTheShellWouldSplit) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/echoscope", "setcap cap_net_raw+ep /usr/bin/echoscope\n"},
      {"/opt/kit-0.1/bin/echoscope", "setcap cap_net_raw+ep /opt/kit-0.1/bin/echoscope\n"},
      {"/home/me/my kit/echoscope", "setcap cap_net_raw+ep '/home/me/my kit/echoscope'\n"},
      {"/home/me/it's/echoscope", "setcap cap_net_raw+ep '/home/me/it'\\''s/echoscope'\n"},
      {"/tmp/$x/echoscope", "setcap cap_net_raw+ep '/tmp/$x/echoscope'\n"},
  };
  // Each expected command ends with the line break that follows the path, so a missing closing
  // quote or anything extra after the path makes the search fail.
  for (auto [path, command] : cases)
    EXPECT_NE(EchoRightsAdvice(path).find(command), std::string::npos) << path;
}

TEST(SendEcho, RejectedAddressTextSendsNothing) {
  for (const char* text : {"", "255.255.255.255", "abc", "1.2.3.4.5"}) {
    EchoReply r;
    EXPECT_EQ(SendEcho(text, "Echo this", r), -1) << text;
    // A record that still equals a fresh one shows that the call returned before anything was
    // written to it.
    EXPECT_EQ(r.bytes, EchoReply{}.bytes) << text;
  }
}

TEST(SendEcho, NoEchoHandleGivesGeneralFailure) {
  // A fresh namespace allows no unprivileged echo sockets; without CAP_NET_RAW no raw ones.
  IsolatedNetwork net({.withoutRawSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  // Tries for a handle first, because with one SendEcho would go on to send and the expected
  // failure would not occur. The trial handle is closed before the skip.
  if (icmp::IcmpHandle h = icmp::IcmpCreateFile()) {
    icmp::IcmpCloseHandle(h);
    GTEST_SKIP() << "this system still gives an echo socket";
  }
  EchoReply r;
  // The address converts, so the call gets past the -1 return and fails at the handle, which
  // leaves the record untouched.
  EXPECT_EQ(SendEcho("127.0.0.1", "Echo this", r), icmp::IP_GENERAL_FAILURE);
  EXPECT_EQ(r.bytes, EchoReply{}.bytes);
}

}  // namespace
}  // namespace echoscope

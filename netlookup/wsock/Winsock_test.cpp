#include "netlookup/wsock/Winsock.h"

#include <gtest/gtest.h>

#include "netlookup/testing/IsolatedNetwork.h"

namespace wsock {
namespace {

using netlookup::testing::IsolatedNetwork;
using Bytes = std::array<uint8_t, 4>;

TEST(Winsock, StartupCountRisesAndFallsAndCleanupWithoutStartupFails) {
  TestSeam seam;
  WSAData data{};
  EXPECT_EQ(WSAStartup(0x0101, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0101);
  EXPECT_EQ(WSAStartup(0x0101, nullptr), 0);
  EXPECT_EQ(StartupCount(), 2);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(StartupCount(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR_RESULT);
  EXPECT_EQ(WSAStartup(0x0000, &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(StartupCount(), 0);
}

TEST(Winsock, SeamFailsStartupAndCleanupAndLogsCalls) {
  TestSeam seam;
  seam.FailStartup(WSASYSNOTREADY);
  EXPECT_EQ(WSAStartup(0x0101, nullptr), WSASYSNOTREADY);
  EXPECT_EQ(StartupCount(), 0);
  seam.FailStartup(0);
  EXPECT_EQ(WSAStartup(0x0101, nullptr), 0);
  EXPECT_EQ(StartupCount(), 1);
  EXPECT_EQ(WSACleanup(), 0);
  TestSeam fresh;
  fresh.FailCleanup();
  EXPECT_EQ(WSAStartup(0x0101, nullptr), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR_RESULT);
  EXPECT_EQ(fresh.Calls(), (std::vector<std::string>{"WSAStartup", "WSACleanup"}));
}

TEST(Winsock, InetAddrAcceptsTheResolversFormsAndFailsWithAllOnes) {
  struct Case {
    const char* text;
    uint32_t bytesInMemory;  // little-endian reading of the network-order result
  };
  const Case cases[] = {
      {"127.0.0.1", 0x0100007F},
      {"127.1", 0x0100007F},
      {"0x7f.0.0.1", 0x0100007F},
      {"10.0.0.200", 0xC800000A},
      {"0", 0},
      {"255.255.255.255", INADDR_NONE_VALUE},
      {"abc", INADDR_NONE_VALUE},
      {"", INADDR_NONE_VALUE},
      {"1.2.3.4.5", INADDR_NONE_VALUE},
      {"256.0.0.1", INADDR_NONE_VALUE},
      {"1.2.3.-4", INADDR_NONE_VALUE},
  };
  for (const Case& c : cases) EXPECT_EQ(inet_addr(c.text), c.bytesInMemory) << c.text;
}

TEST(Winsock, LookupsNeedAStartup) {
  TestSeam seam;
  EXPECT_FALSE(gethostbyname("127.0.0.1"));
  const uint32_t loopback = 0x0100007F;
  EXPECT_FALSE(gethostbyaddr(&loopback, 4, AF_INET_FAMILY));
}

TEST(Winsock, ForwardAndReverseLookupsStayOnThisMachine) {
  IsolatedNetwork net;
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  TestSeam seam;
  ASSERT_EQ(WSAStartup(0x0101, nullptr), 0);
  auto local = gethostbyname("localhost");
  ASSERT_TRUE(local);
  ASSERT_FALSE(local->addresses.empty());
  EXPECT_EQ(local->addresses[0], (Bytes{127, 0, 0, 1}));
  auto numeric = gethostbyname("10.0.0.200");  // converted, never asked for
  ASSERT_TRUE(numeric);
  EXPECT_EQ(numeric->addresses, (std::vector<Bytes>{{10, 0, 0, 200}}));
  EXPECT_FALSE(gethostbyname("no-such-host.invalid"));  // the server is unreachable here
  const uint32_t loopback = 0x0100007F;
  auto back = gethostbyaddr(&loopback, 4, AF_INET_FAMILY);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->name.empty());
  const uint32_t testNet = 0x4D0200C0;  // 192.0.2.77
  EXPECT_FALSE(gethostbyaddr(&testNet, 4, AF_INET_FAMILY));
  EXPECT_FALSE(gethostbyaddr(&loopback, 4, 23));  // only the Internet family is known
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
}  // namespace wsock

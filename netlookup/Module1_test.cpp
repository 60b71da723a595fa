#include "netlookup/Module1.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "netlookup/wsock/Winsock.h"
#include "toolkit/Toolkit.h"

namespace netlookup {
namespace {

using Box = tk::TestSeam::Box;
using Calls = std::vector<std::string>;

constexpr const char* kCleanup = "Windows Sockets error occurred in Cleanup.";

// Both seams, with every message box put into the sockets call log so that boxes, lookups and
// clean-ups can be checked in one list.
struct Logs {
  tk::TestSeam boxes;
  wsock::TestSeam sockets;
  Logs() {
    boxes.OnBox([this](const Box& b) { sockets.Note("box: " + b.text); });
  }
};

enum class Lookup { Succeeds, Fails, Throws };

// A command shaped like the windows' own: its own message when the start-up fails, one sockets
// call, a message and an early return when that fails, else a result built on the way out.
std::string Command(Logs& logs, Lookup lookup) {
  const SocketsSession sockets;
  if (!sockets) {
    tk::MsgBox("no start");
    return {};
  }
  wsock::inet_addr("127.0.0.1");
  if (lookup == Lookup::Throws) throw std::runtime_error("lookup");
  if (lookup == Lookup::Fails) {
    tk::MsgBox("lookup failed");
    return {};
  }
  logs.sockets.Note("result built");
  return "result";
}

TEST(SocketsSession, CleansUpOnceOnEveryWayOutAndOnlyAfterAStartup) {
  struct Case {
    const char* name;
    bool startupFails;
    bool cleanupFails;
    Lookup lookup;
    Calls calls;
    int countAfter;  // the layer's start-ups still open when the command is over
  };
  const Case cases[] = {
      {"all well",
       false,
       false,
       Lookup::Succeeds,
       {"WSAStartup", "inet_addr", "result built", "WSACleanup"},
       0},
      {"lookup fails",
       false,
       false,
       Lookup::Fails,
       {"WSAStartup", "inet_addr", "box: lookup failed", "WSACleanup"},
       0},
      {"lookup throws", false, false, Lookup::Throws, {"WSAStartup", "inet_addr", "WSACleanup"}, 0},
      // No clean-up and no warning after a failed start-up: only the caller's message.
      {"start-up fails", true, false, Lookup::Succeeds, {"WSAStartup", "box: no start"}, 0},
      {"start-up and clean-up fail",
       true,
       true,
       Lookup::Succeeds,
       {"WSAStartup", "box: no start"},
       0},
      // The warning comes last, once, after the command's own message.
      {"clean-up fails",
       false,
       true,
       Lookup::Succeeds,
       {"WSAStartup", "inet_addr", "result built", "WSACleanup", std::string("box: ") + kCleanup},
       1},
      {"lookup and clean-up fail",
       false,
       true,
       Lookup::Fails,
       {"WSAStartup", "inet_addr", "box: lookup failed", "WSACleanup",
        std::string("box: ") + kCleanup},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logs logs;
    if (c.startupFails) logs.sockets.FailStartup(wsock::WSASYSNOTREADY);
    logs.sockets.FailCleanup(c.cleanupFails);
    std::string result;
    if (c.lookup == Lookup::Throws) {
      EXPECT_THROW(Command(logs, c.lookup), std::runtime_error);
    } else {
      result = Command(logs, c.lookup);
    }
    EXPECT_EQ(logs.sockets.Calls(), c.calls);
    EXPECT_EQ(wsock::StartupCount(), c.countAfter);
    const bool succeeded = !c.startupFails && c.lookup == Lookup::Succeeds;
    EXPECT_EQ(result, succeeded ? "result" : "");
    for (const Box& b : logs.boxes.Boxes()) {
      const bool warning = b.text == kCleanup;
      EXPECT_EQ(b.icon, warning ? tk::MsgIcon::Exclamation : tk::MsgIcon::None) << b.text;
      EXPECT_EQ(b.title, "kit-test") << b.text;  // untitled: the program's own title
    }
  }
}

TEST(SocketsSession, HoldsOneStartupForItsWholeScope) {
  Logs logs;
  {
    const SocketsSession first;
    EXPECT_TRUE(first.Started());
    EXPECT_EQ(wsock::StartupCount(), 1);
    {
      const SocketsSession second;  // each guard is one start-up of the layer's own count
      EXPECT_EQ(wsock::StartupCount(), 2);
    }
    EXPECT_EQ(wsock::StartupCount(), 1);
  }
  EXPECT_EQ(wsock::StartupCount(), 0);
  logs.sockets.FailStartup(wsock::WSAVERNOTSUPPORTED);
  const SocketsSession refused;
  EXPECT_FALSE(refused.Started());
  EXPECT_FALSE(refused);
  EXPECT_EQ(wsock::StartupCount(), 0);
}

}  // namespace
}  // namespace netlookup

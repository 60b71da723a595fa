/*
 * Drives the real window through its boxes and button, then compares the texts, the message boxes
 * and the order of socket calls. Harness joins the form to the toolkit and sockets seams; a
 * further seam in some tests refuses chosen kinds of echo socket. Tests that need a certain
 * network state build an IsolatedNetwork before the click and skip when the system can't provide
 * it. Boxes are often filled with a marker text first, which shows which of them a click left
 * alone.
 */
#include "netlookup/echoscope/Form1.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <regex>

#include "netlookup/echoscope/Echo.h"
#include "netlookup/icmp/Icmp.h"
#include "netlookup/testing/IsolatedNetwork.h"
#include "netlookup/wsock/Winsock.h"
#include "toolkit/Toolkit.h"

namespace icmp {
// Kept in namespace icmp because GoogleTest finds PrintTo through the namespace of its argument; a
// failed comparison of socket kinds then prints names instead of numbers.
void PrintTo(EchoSocketKind kind, std::ostream* os) {
  *os << (kind == EchoSocketKind::Datagram ? "Datagram" : "Raw");
}
}  // namespace icmp

namespace echoscope {
namespace {

using Box = tk::TestSeam::Box;
using Calls = std::vector<std::string>;
using Kinds = std::vector<icmp::EchoSocketKind>;
using icmp::EchoSocketKind;
using Texts = std::vector<std::string>;
using netlookup::testing::IsolatedNetwork;
using netlookup::testing::IsolationOptions;

constexpr const char* kNoStart =
    "Windows Sockets for 32 bit Windows environments is not successfully responding.";
constexpr const char* kCleanup = "Windows Sockets error occurred in Cleanup.";
// The order is part of the tests: Row() returns the texts in this order, so row[0] is the address
// and row[6] the data pointer, and the expected rows are written to match.
const char* const kRow[] = {"Text2",    "Text4(0)", "Text4(1)", "Text4(2)",
                            "Text4(3)", "Text4(4)", "Text4(5)"};

// The seams are declared before the form, so they exist while it is built and outlive it. A
// message box is noted in the same list as the socket calls, which lets one comparison prove the
// order of both.
struct Harness {
  tk::TestSeam boxes;
  wsock::TestSeam sockets;
  Form1 f;
  tk::Form& form = f.Window();
  Harness() {
    boxes.OnBox([this](const Box& b) { sockets.Note("box: " + b.text); });
  }
  // Leaving out the payload keeps the text already in Text3, at first the 9 bytes of "Echo this".
  // An empty payload is different: it clears the box and sends no data.
  void Ping(std::string_view host, std::optional<std::string_view> payload = std::nullopt) {
    form["Text1"].SetText(host);
    if (payload) form["Text3"].SetText(*payload);
    form["Command1"].Click();
  }
  // Text2 and the six response boxes.
  Texts Row() const {
    Texts out;
    for (const char* name : kRow) out.push_back(form[name].Text());
    return out;
  }
  void FillRow(const std::string& text) {
    for (const char* name : kRow) form[name].SetText(text);
  }
};

// Opens and closes a handle of either kind, just as a click would. The answer depends on the
// current network namespace, so ask after an IsolatedNetwork has been set up, not before.
bool EchoSocketAvailable() {
  icmp::IcmpHandle h = icmp::IcmpCreateFile();
  if (h) icmp::IcmpCloseHandle(h);
  return h != 0;
}

TEST(EchoscopeWindow, MatchesItsLayout) {
  Harness h;
  tk::Form& form = h.form;
  EXPECT_EQ(form.Caption(), "echoscope");
  EXPECT_TRUE(form.HasIcon());
  EXPECT_FALSE(form.IsFixedSize());
  EXPECT_TRUE(form.HasMaximizeButton());
  EXPECT_EQ(form.ClientPixelRect(),
            (tk::Rect{0, 0, form.TwipsToPixels(5190), form.TwipsToPixels(4560)}));
  EXPECT_EQ(form["Frame1"].Caption(), "Ping...");
  EXPECT_EQ(form["Command1"].Caption(), "Ping");
  EXPECT_EQ(form["Text3"].Text(), "Echo this");
  const std::pair<const char*, const char*> labels[] = {
      {"Host", "Host"},
      {"Label1", "Address"},
      {"Label2", "Send"},
      {"Label9", "Response"},
      {"Label3", "Return Status"},
      {"Label4", "Address (dec)"},
      {"Label5", "Round Trip Time"},
      {"Label6", "Data Packet Size"},
      {"Label7", "Data Returned"},
      {"Label8", "Data pointer"},
  };
  for (auto [name, caption] : labels) {
    EXPECT_EQ(form[name].Caption(), caption);
    EXPECT_EQ(form[name].ContainerName(), "Frame1") << name;
  }
  for (const char* line : {"Line1", "Line2", "Line3", "Line4", "Line5"})
    EXPECT_EQ(form[line].ContainerName(), "Frame1") << line;
  EXPECT_EQ(form["Text4(4)"].PixelRect(),
            (tk::Rect{form.TwipsToPixels(1680), form.TwipsToPixels(3480), form.TwipsToPixels(2415),
                      form.TwipsToPixels(285)}));
  EXPECT_EQ(form["Text4(4)"].AccessibleName(), "Data Returned");
  form.Show();
  // The order follows the tab indexes 1, 2, 5, 12 and 13 to 18, not the rows of the table, which
  // is why Command1 comes before Text3.
  EXPECT_EQ(form.TabOrder(), (Texts{"Text1", "Text2", "Command1", "Text3", "Text4(0)", "Text4(1)",
                                    "Text4(2)", "Text4(3)", "Text4(4)", "Text4(5)"}));
  form.Close();
  EXPECT_TRUE(h.sockets.Calls().empty());  // opening the window starts nothing
}

// The echo against the real kernel: in this namespace with whatever echo socket the process
// may have, and in a fresh namespace that allows unprivileged echo sockets.
void EchoOverLoopback(Harness& h) {
  // The steps below share one form and depend on their order, as several of them check text that
  // an earlier ping left in a box.
  h.Ping("localhost");
  const Texts row = h.Row();
  EXPECT_EQ(row[0], "127.0.0.1");
  EXPECT_EQ(row[1], "0   [ ip success ]");
  // The address bytes 127, 0, 0, 1 are read lowest first: 127 + 1 x 16777216 = 16777343.
  EXPECT_EQ(row[2], "16777343");
  std::smatch rtt;
  ASSERT_TRUE(std::regex_match(row[3], rtt, std::regex("([0-9]+) ms"))) << row[3];
  EXPECT_LT(std::stoi(rtt[1]), 500);
  EXPECT_EQ(row[4], "9 bytes");
  EXPECT_EQ(row[5], "Echo this");
  // The number is a memory address cut to 32 bits and shown with a sign. It differs from run to
  // run, so only its form and its not being zero can be checked.
  EXPECT_TRUE(std::regex_match(row[6], std::regex("-?[1-9][0-9]*"))) << row[6];
  EXPECT_TRUE(h.boxes.Boxes().empty());

  h.Ping("127.0.0.1", "");  // nothing comes back, so the old text stays
  EXPECT_EQ(h.form["Text4(0)"].Text(), "0   [ ip success ]");
  EXPECT_EQ(h.form["Text4(3)"].Text(), "0 bytes");
  EXPECT_EQ(h.form["Text4(4)"].Text(), "Echo this");

  h.Ping("127.0.0.1", "Echo");  // the data area is zero before each request
  EXPECT_EQ(h.form["Text4(4)"].Text(), "Echo");

  // 250 bytes is the most the reply's data area takes; the same text with one more letter is
  // turned down further below.
  const std::string full(250, 'w');
  h.Ping("127.0.0.1", full);
  EXPECT_EQ(h.form["Text4(3)"].Text(), "250 bytes");
  EXPECT_EQ(h.form["Text4(4)"].Text(), full);

  // The last letter takes two bytes in UTF-8, so eight characters count as 9 bytes.
  h.Ping("127.0.0.1", "Eco però");  // sent as the bytes of its text
  EXPECT_EQ(h.form["Text4(3)"].Text(), "9 bytes");
  EXPECT_EQ(h.form["Text4(4)"].Text(), "Eco però");

  h.Ping("127.0.0.200", "x");  // a last byte of 128 or more shows a negative number
  EXPECT_EQ(h.form["Text2"].Text(), "127.0.0.200");
  // 200 x 16777216 + 127 = 3355443327, which is over the signed 32-bit range; less 4294967296 it
  // reads -939523969.
  EXPECT_EQ(h.form["Text4(1)"].Text(), "-939523969");

  h.Ping("127.0.0.1", full + "w");  // the reply could not fit the data area
  EXPECT_EQ(h.form["Text4(0)"].Text(), "11001   [ ip buf too_small ]");
  // The "x" is from the ping before: nothing was sent this time, so no data replaced it.
  EXPECT_EQ(h.form["Text4(4)"].Text(), "x");
  EXPECT_TRUE(h.boxes.Boxes().empty());
  EXPECT_EQ(wsock::StartupCount(), 0);
}

TEST(EchoscopeClick, EchoesOverLoopbackInThisNamespace) {
  if (!EchoSocketAvailable())
    GTEST_SKIP() << "no ICMP echo socket for this user (see net.ipv4.ping_group_range)";
  if (!netlookup::testing::LoopbackIsUp()) GTEST_SKIP() << "the loopback interface is down here";
  Harness h;
  EchoOverLoopback(h);
}

TEST(EchoscopeClick, EchoesOverLoopbackWithUnprivilegedEchoSockets) {
  IsolatedNetwork net({.allowPingSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  Harness h;
  EchoOverLoopback(h);
}

TEST(EchoscopeClick, RejectedAddressesFillTheFailureRow) {
  IsolatedNetwork net;  // the unknown name fails here, without a query leaving the machine
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  const std::pair<const char*, const char*> cases[] = {
      {"255.255.255.255", "255.255.255.255"},  // converts to the failure value itself
      {"no-such-host.invalid", ""},
  };
  // Both hosts end in the same failure status but by different routes, and only Text2 tells them
  // apart: it shows the address for the first and is emptied for the unknown name.
  for (auto [host, text2] : cases) {
    Harness h;
    h.FillRow("previous");
    h.Ping(host);
    EXPECT_EQ(h.Row(), (Texts{text2, "-1   [ inet_addr: bad IP format ]", "0", "0 ms", "0 bytes",
                              "previous", "0"}))
        << host;
    EXPECT_TRUE(h.boxes.Boxes().empty());
    EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", "gethostbyname", "inet_addr", "WSACleanup"}));
    // A failed click leaves nothing started: the next one starts and cleans up afresh.
    EXPECT_EQ(wsock::StartupCount(), 0);
    h.sockets.Clear();
    h.Ping(host);
    EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", "gethostbyname", "inet_addr", "WSACleanup"}));
  }
}

TEST(EchoscopeClick, NoReplyShowsTimedOutAfterHalfASecond) {
  IsolatedNetwork net({.ignoreEchoRequests = true, .allowPingSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  Harness h;
  h.FillRow("previous");
  // The namespace drops echo requests, so the wait runs to its full length. The lower bound leaves
  // 10 ms for rounding in the timer, and the upper one allows for a slow machine.
  const auto start = std::chrono::steady_clock::now();
  h.Ping("127.0.0.1");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(h.Row(), (Texts{"127.0.0.1", "11010   [ ip req timed out ]", "0", "0 ms", "0 bytes",
                            "previous", "0"}));
  EXPECT_GE(took, std::chrono::milliseconds(490));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST(EchoscopeClick, NoEchoSocketShowsGeneralFailure) {
  IsolatedNetwork net({.withoutRawSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  if (EchoSocketAvailable()) GTEST_SKIP() << "this system still gives an echo socket";
  Harness h;
  h.FillRow("previous");
  h.Ping("127.0.0.1");
  EXPECT_EQ(h.Row(), (Texts{"127.0.0.1", "11050   [ ip general failure ]", "0", "0 ms", "0 bytes",
                            "previous", "0"}));
}

// Holds only after FillRow("previous"): the fifth response box is the one a failed echo leaves
// untouched.
const Texts kGeneralFailureRow{
    "127.0.0.1", "11050   [ ip general failure ]", "0", "0 ms", "0 bytes", "previous", "0"};

// Builds the text with the same call as the click handler, so the tests follow a change of wording
// without being edited.
std::string Advice() {
  return EchoRightsAdvice(tk::ProgramFolder() + "/echoscope");
}

TEST(EchoscopeClick, RefusedEchoSocketsShowGeneralFailureAndTheRightsOnce) {
  struct Case {
    const char* name;
    int datagram, raw;  // the errno each kind is refused with; 0: never refused
    Kinds opened;
    bool advice;
  };
  const Case cases[] = {
      {"outside the ping range, no capability",
       EACCES,
       EPERM,
       {EchoSocketKind::Datagram, EchoSocketKind::Raw},
       true},
      {"a security module refuses both",
       EPERM,
       EACCES,
       {EchoSocketKind::Datagram, EchoSocketKind::Raw},
       true},
      // Short of resources, not of rights: no raw socket is tried and there is nothing to advise.
      {"no file handles left", EMFILE, 0, {EchoSocketKind::Datagram}, false},
      {"raw socket short of buffers",
       EACCES,
       ENOBUFS,
       {EchoSocketKind::Datagram, EchoSocketKind::Raw},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each case, because the flag that limits the advice to one showing lives in
    // the form and would silence the later cases.
    Harness h;
    // Takes effect by being constructed and ends with its scope, so it has to be in place before
    // the first ping.
    icmp::TestSeam opener;
    opener.Refuse(EchoSocketKind::Datagram, c.datagram);
    opener.Refuse(EchoSocketKind::Raw, c.raw);
    h.FillRow("previous");
    h.Ping("127.0.0.1");
    EXPECT_EQ(h.Row(), kGeneralFailureRow);  // the status box reads as it always did
    // Compared before the second ping, which would add its own attempts to the list.
    EXPECT_EQ(opener.Opened(), c.opened);
    if (c.advice) {
      EXPECT_EQ(h.boxes.Boxes(),
                (std::vector<Box>{{Advice(), "kit-test", tk::MsgIcon::Information}}));
      // After every box is filled, before the clean-up.
      EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", "gethostbyname", "inet_addr",
                                          "box: " + Advice(), "WSACleanup"}));
    } else {
      EXPECT_TRUE(h.boxes.Boxes().empty());
    }
    // Once per run: the next refusal fills the boxes the same way and says nothing more.
    h.FillRow("previous");
    h.Ping("127.0.0.1");
    EXPECT_EQ(h.Row(), kGeneralFailureRow);
    EXPECT_EQ(h.boxes.Boxes().size(), c.advice ? 1u : 0u);
  }
}

TEST(EchoscopeClick, RightsAdviceNamesTheCapabilityAndTheSetting) {
  const std::string advice = Advice();
  EXPECT_NE(advice.find("sudo setcap cap_net_raw+ep " + tk::ProgramFolder() + "/echoscope\n"),
            std::string::npos)
      << advice;
  EXPECT_NE(advice.find("net.ipv4.ping_group_range"), std::string::npos) << advice;
}

// No opener seam here: the errno values come from the kernel itself, which checks that the codes
// simulated above match what a real refusal produces.
TEST(EchoscopeClick, TheKernelsOwnRefusalGivesTheRightsAdvice) {
  // A fresh namespace allows no unprivileged echo sockets; without CAP_NET_RAW no raw ones.
  IsolatedNetwork net({.withoutRawSockets = true});
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  if (EchoSocketAvailable()) GTEST_SKIP() << "this system still gives an echo socket";
  Harness h;
  h.FillRow("previous");
  h.Ping("127.0.0.1");
  EXPECT_EQ(h.Row(), kGeneralFailureRow);
  EXPECT_EQ(h.boxes.Boxes(), (std::vector<Box>{{Advice(), "kit-test", tk::MsgIcon::Information}}));
}

TEST(EchoscopeClick, DatagramSocketsFirstAndRawOnlyWhenTheyAreRefused) {
  struct Case {
    const char* name;
    IsolationOptions network;
    int datagram;  // errno the datagram kind is refused with; 0: as the namespace decides
    Kinds opened;
  };
  const Case cases[] = {
      {"ping range allows it", {.allowPingSockets = true}, 0, {EchoSocketKind::Datagram}},
      {"outside the ping range", {}, EACCES, {EchoSocketKind::Datagram, EchoSocketKind::Raw}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IsolatedNetwork net(c.network);
    if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
    // Tries a raw socket before the opener seam exists, so this attempt doesn't show up in
    // Opened(). A skip here leaves the whole test, not just the current case.
    if (c.opened.back() == EchoSocketKind::Raw) {
      const icmp::IcmpHandle raw = icmp::IcmpCreateFileOfKind(EchoSocketKind::Raw);
      if (raw == 0) GTEST_SKIP() << "raw ICMP sockets need CAP_NET_RAW";
      icmp::IcmpCloseHandle(raw);
    }
    Harness h;
    icmp::TestSeam opener;
    // A value of 0 refuses nothing, so the first case gets its socket from the kernel.
    opener.Refuse(EchoSocketKind::Datagram, c.datagram);
    h.Ping("127.0.0.1");
    EXPECT_EQ(opener.Opened(), c.opened);
    const Texts row = h.Row();
    EXPECT_EQ(row[1], "0   [ ip success ]");
    EXPECT_EQ(row[2], "16777343");
    EXPECT_EQ(row[4], "9 bytes");
    EXPECT_EQ(row[5], "Echo this");
    EXPECT_TRUE(h.boxes.Boxes().empty());
  }
}

// The handler returns before it touches a box, and a start that failed is not followed by
// WSACleanup.
TEST(EchoscopeClick, StartupFailureChangesNoBox) {
  Harness h;
  h.FillRow("kept");
  h.sockets.FailStartup(wsock::WSASYSNOTREADY);
  h.Ping("localhost");
  EXPECT_EQ(h.Row(), Texts(7, "kept"));
  EXPECT_EQ(h.boxes.Boxes(), (std::vector<Box>{{kNoStart, "kit-test", tk::MsgIcon::None}}));
  EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", std::string("box: ") + kNoStart}));
}

TEST(EchoscopeClick, CleanupFailureWarnsAfterEveryBoxIsFilled) {
  Harness h;
  h.FillRow("previous");
  h.sockets.FailCleanup();
  Texts rowDuringWarning;
  // Takes the place of the harness's own hook, so it has to note the box itself. It also copies
  // the row while the warning is up, proving that the boxes were filled before the clean-up began
  // and not after the warning closed.
  h.boxes.OnBox([&](const Box& b) {
    h.sockets.Note("box: " + b.text);
    rowDuringWarning = h.Row();
  });
  h.Ping("255.255.255.255");  // converts without a lookup and sends nothing
  const Texts filled{"255.255.255.255",
                     "-1   [ inet_addr: bad IP format ]",
                     "0",
                     "0 ms",
                     "0 bytes",
                     "previous",
                     "0"};
  EXPECT_EQ(rowDuringWarning, filled);
  EXPECT_EQ(h.Row(), filled);
  EXPECT_EQ(h.boxes.Boxes(), (std::vector<Box>{{kCleanup, "kit-test", tk::MsgIcon::Exclamation}}));
  EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", "gethostbyname", "inet_addr", "WSACleanup",
                                      std::string("box: ") + kCleanup}));
}

}  // namespace
}  // namespace echoscope

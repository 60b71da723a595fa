/*
 * Drives the window as a user would, by setting the address and clicking the button, then checks
 * the name, the message boxes and the sockets calls behind them. Harness holds the seams for boxes
 * and sockets and merges both into one log, so a test can check their order. Lookups that get as
 * far as asking for a name are either answered by the sockets seam or made inside an
 * IsolatedNetwork, where the hosts file can supply it.
 */
#include "netlookup/nomaddr/Form1.h"

#include <gtest/gtest.h>

#include <sstream>

#include "netlookup/testing/IsolatedNetwork.h"
#include "netlookup/wsock/Winsock.h"
#include "testing/ScratchFiles.h"
#include "toolkit/Toolkit.h"

namespace nomaddr {
namespace {

using Box = tk::TestSeam::Box;
using Calls = std::vector<std::string>;
using netlookup::testing::IsolatedNetwork;

constexpr const char* kInvalid = "String passed is an invalid IP.";
constexpr const char* kNoEntry = "Call to gethostbyaddr failed.";
constexpr const char* kNoStart = "Sockets failed to initialize.";
constexpr const char* kCleanup = "Windows Sockets error occurred in Cleanup.";

// The official name the hosts file gives 127.0.0.1 (its first entry), or empty.
std::string HostsFileNameOfLoopback() {
  std::istringstream hosts(kit::testing::ReadBytes("/etc/hosts"));
  std::string line;
  while (std::getline(hosts, line)) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string addr, name;
    if (fields >> addr >> name && addr == "127.0.0.1") return name;
  }
  return {};
}

// Holds both seams and puts each message box into the sockets call log, so the order of
// boxes and clean-ups can be checked in one list.
struct Harness {
  // The seams are declared before the form, so they are in place when it is built and outlive it.
  tk::TestSeam boxes;
  wsock::TestSeam sockets;
  Form1 form;
  Harness() {
    boxes.OnBox([this](const Box& b) { sockets.Note("box: " + b.text); });
  }
  // Text2 can be read straight after Click() because the handler, message boxes included, runs
  // within that call.
  std::string Lookup(std::string_view address) {
    form.Window()["Text1"].SetText(address);
    form.Window()["Command1"].Click();
    return form.Window()["Text2"].Text();
  }
};

// Lookup failures are shown without an icon; only the cleanup warning carries the exclamation
// mark.
Box Plain(const char* text) {
  return {text, "kit-test", tk::MsgIcon::None};
}

TEST(NomaddrWindow, MatchesItsLayout) {
  Form1 f;
  tk::Form& form = f.Window();
  EXPECT_EQ(form.Caption(), "Host Name from IP Addres");
  EXPECT_TRUE(form.HasIcon());
  EXPECT_FALSE(form.IsFixedSize());
  EXPECT_TRUE(form.HasMaximizeButton());
  // The expected sizes go through the form's own conversion, so the check holds at whatever scale
  // the display has.
  EXPECT_EQ(form.ClientPixelRect(),
            (tk::Rect{0, 0, form.TwipsToPixels(4680), form.TwipsToPixels(2685)}));
  EXPECT_EQ(form["Text1"].Text(), "127.0.0.1");
  EXPECT_EQ(form["Text2"].Text(), "localhost");
  EXPECT_EQ(form["Label1"].Caption(), "IP Address");
  EXPECT_EQ(form["Label2"].Caption(), "Host Name");
  EXPECT_EQ(form["Command1"].Caption(), "Get Host Name");
  EXPECT_EQ(form["Command1"].PixelRect(),
            (tk::Rect{form.TwipsToPixels(2520), form.TwipsToPixels(1920), form.TwipsToPixels(1935),
                      form.TwipsToPixels(495)}));
  // The labels have tab indexes 3 and 4 in the layout but are no tab stops, so they are not
  // listed.
  EXPECT_EQ(form.TabOrder(), (std::vector<std::string>{"Text1", "Text2", "Command1"}));
}

TEST(NomaddrLookup, LoopbackGivesTheSystemsNameAndStartsNothingAtOpening) {
  IsolatedNetwork net;  // the hosts file answers; any query past it must stay local
  const std::string expected = HostsFileNameOfLoopback();
  if (expected.empty()) GTEST_SKIP() << "the hosts file has no entry for 127.0.0.1";
  Harness h;
  EXPECT_TRUE(h.sockets.Calls().empty());  // opening the window starts nothing
  // The box opens with "localhost", which may well be the expected name too; other text proves
  // that the click wrote the result.
  h.form.Window()["Text2"].SetText("stale");
  h.form.Window()["Command1"].Click();  // with the initial address
  EXPECT_EQ(h.form.Window()["Text2"].Text(), expected);
  EXPECT_TRUE(h.boxes.Boxes().empty());
  EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", "inet_addr", "gethostbyaddr", "WSACleanup"}));
  // Zero means that each successful WSAStartup has been matched by a WSACleanup.
  EXPECT_EQ(wsock::StartupCount(), 0);
}

TEST(NomaddrLookup, RejectedAddressTextsShowTheInvalidBoxAndEmptyTheName) {
  // The all-ones address converts to the failure value itself.
  for (std::string text : {"abc", "255.255.255.255", "", "1.2.3.4.5", "256.1.1.1", "1..2"}) {
    // A fresh harness for each text gives an empty log and a Text2 that reads "localhost" again,
    // so an empty result shows that the failure cleared it.
    Harness h;
    EXPECT_EQ(h.Lookup(text), "") << text;
    EXPECT_EQ(h.boxes.Boxes(), (std::vector<Box>{Plain(kInvalid)})) << text;
    // There is no gethostbyaddr, as a rejected address ends the lookup, and the box comes up
    // before the sockets are cleaned up.
    EXPECT_EQ(h.sockets.Calls(),
              (Calls{"WSAStartup", "inet_addr", std::string("box: ") + kInvalid, "WSACleanup"}))
        << text;
    EXPECT_EQ(wsock::StartupCount(), 0);
  }
}

TEST(NomaddrLookup, AddressWithoutReverseEntryFailsThenAGoodOneWorks) {
  IsolatedNetwork net;  // the resolver's server is unreachable from here
  if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
  const std::string expected = HostsFileNameOfLoopback();
  Harness h;
  // This address is from a block reserved for documentation, so no real host should have it.
  EXPECT_EQ(h.Lookup("192.0.2.77"), "");
  EXPECT_EQ(h.boxes.Boxes(), (std::vector<Box>{Plain(kNoEntry)}));
  EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", "inet_addr", "gethostbyaddr",
                                      std::string("box: ") + kNoEntry, "WSACleanup"}));
  EXPECT_EQ(wsock::StartupCount(), 0);  // nothing left started for the next click
  // Without a hosts entry there is no known good name to compare, so only the failing half is
  // checked.
  if (expected.empty()) return;
  h.boxes.Clear();
  EXPECT_EQ(h.Lookup("127.0.0.1"), expected);
  EXPECT_TRUE(h.boxes.Boxes().empty());
}

TEST(NomaddrLookup, StartupFailureMakesNoOtherSocketsCall) {
  Harness h;
  h.sockets.FailStartup(wsock::WSASYSNOTREADY);
  EXPECT_EQ(h.Lookup("127.0.0.1"), "");
  EXPECT_EQ(h.boxes.Boxes(), (std::vector<Box>{Plain(kNoStart)}));
  // A failed startup leaves nothing to undo, so WSACleanup must not follow it.
  EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", std::string("box: ") + kNoStart}));
}

TEST(NomaddrLookup, CleanupFailureWarnsLastAndTheResultStillArrives) {
  IsolatedNetwork net;
  Harness h;
  h.sockets.FailCleanup();
  h.sockets.AnswerReverseLookup([](uint32_t) { return wsock::HostEnt{.name = "loop.example"}; });
  h.form.Window()["Text2"].SetText("before");
  std::string text2DuringWarning;
  // This takes the place of the handler Harness installed, so it has to write the box to the log
  // itself; the order check at the end relies on that.
  h.boxes.OnBox([&](const Box& b) {
    h.sockets.Note("box: " + b.text);
    if (b.text == kCleanup) text2DuringWarning = h.form.Window()["Text2"].Text();
  });
  EXPECT_EQ(h.Lookup("127.0.0.1"), "loop.example");
  EXPECT_EQ(text2DuringWarning, "before");  // the name arrives after the warning
  EXPECT_EQ(h.boxes.Boxes(), (std::vector<Box>{{kCleanup, "kit-test", tk::MsgIcon::Exclamation}}));

  h.boxes.Clear();
  // Clearing empties the log but leaves the cleanup failure in force, which the second lookup's
  // warning depends on.
  h.sockets.Clear();
  EXPECT_EQ(h.Lookup("abc"), "");
  EXPECT_EQ(h.boxes.Boxes(),
            (std::vector<Box>{Plain(kInvalid), {kCleanup, "kit-test", tk::MsgIcon::Exclamation}}));
  // Two boxes for one click: the one for the address while the sockets are still started, the
  // warning after the cleanup has failed.
  EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", "inet_addr", std::string("box: ") + kInvalid,
                                      "WSACleanup", std::string("box: ") + kCleanup}));
}

TEST(NomaddrLookup, EmptyNameInTheRecordGivesEmptyTextWithoutAMessage) {
  Harness h;
  uint32_t asked = 0;
  h.sockets.AnswerReverseLookup([&](uint32_t a) {
    asked = a;
    return wsock::HostEnt{.name = ""};
  });
  // An empty name in a found record counts as a result. The text is the same as after a failure,
  // so the missing box is what tells the two apart.
  EXPECT_EQ(h.Lookup("10.0.0.200"), "");
  EXPECT_EQ(asked, 0xC800000Au);  // network byte order: 10 first in memory
  EXPECT_TRUE(h.boxes.Boxes().empty());
  EXPECT_EQ(h.sockets.Calls(), (Calls{"WSAStartup", "inet_addr", "gethostbyaddr", "WSACleanup"}));
}

TEST(NomaddrLookup, EveryClickStartsAndCleansUpOnce) {
  Harness h;
  h.sockets.AnswerReverseLookup([](uint32_t) { return wsock::HostEnt{.name = "accènto"}; });
  EXPECT_EQ(h.Lookup("1.2.3.4"), "accènto");
  // A rejected address between two good ones shows that a failed lookup leaves the pairing of
  // starts and cleanups intact.
  EXPECT_EQ(h.Lookup("x"), "");
  EXPECT_EQ(h.Lookup("1.2.3.4"), "accènto");
  int starts = 0, cleanups = 0;
  for (const std::string& c : h.sockets.Calls()) {
    // The comparison adds 1 for a match and 0 otherwise.
    starts += c == "WSAStartup";
    cleanups += c == "WSACleanup";
  }
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(cleanups, 3);
  EXPECT_EQ(wsock::StartupCount(), 0);
}

}  // namespace
}  // namespace nomaddr

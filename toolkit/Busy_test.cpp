/*
 * Drives RunBusy with a real form and real timers. Tests of long work hold it at a gate and
 * schedule input with After; the busy event loop delivers that input, and either the scheduled
 * action opens the gate or onStop releases it. One test starts this same program again as a child,
 * since a passed close deadline ends the whole process.
 */
#include "toolkit/Busy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>

#include <unistd.h>

#include "testing/Programs.h"
#include "toolkit/Toolkit.h"

namespace tk {
namespace {

constexpr ControlSpec kControls[] = {
    {ControlKind::MultiLineTextBox, "Text1", "", 120, 120, 2655, 1095, 0, {}, "Box"},
    {ControlKind::CommandButton, "Command1", "Go", 120, 1400, 1095, 375, 1},
    {ControlKind::CommandButton, "Command2", "Other", 1400, 1400, 1095, 375, 2},
};

const FormSpec kSpec = {.caption = "Busy sample",
                        .clientWidth = 4000,
                        .clientHeight = 2400,
                        .controls = kControls,
                        .initialFocus = "Text1"};

// Work that runs until the test lets it go or a stop comes, as the arithmetic does.
struct Gate {
  // Atomic because the worker thread reads them while this thread sets them: open lets the work
  // finish normally, stop makes it give way.
  std::atomic<bool> open{false}, stop{false};
  void Wait() const {
    while (!open.load() && !stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(Busy, ShortWorkReturnsAtOnceAndItsFailuresReachTheCaller) {
  int runs = 0;
  BusyEnd end = RunBusy([&] { ++runs; }, [] {});
  // Reading runs needs no atomic: RunBusy returns only after the worker has finished.
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(end.stopAsked);
  EXPECT_FALSE(end.closeAsked);
  EXPECT_THROW(RunBusy([] { throw std::bad_alloc(); }, [] {}), std::bad_alloc);
  EXPECT_FALSE(IsBusy());
}

TEST(Busy, TheWindowLivesWhileTheWorkRunsAndTakesNoInput) {
  Form form(kSpec);
  form.Show();
  int otherClicks = 0;
  form["Command2"].OnClick([&] { ++otherClicks; });
  Gate gate;
  std::atomic<bool> timerFired{false};
  bool cursorShown = false, busyShown = false;
  After(20, [&] { timerFired = true; });
  // At 60 ms the 30 ms grace is over, so the cursor and busy flag are set and this input must be
  // dropped. The gate opens last, so the input surely falls within the work.
  After(60, [&] {
    cursorShown = QApplication::overrideCursor() != nullptr &&
                  QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    busyShown = IsBusy();
    ClickWithMouse(form, "Command2");
    TypeInto(form, "Text1", "123");
    gate.open = true;
  });
  // The work waits for the timer: it can only end if the event loop runs meanwhile.
  BusyEnd end = RunBusy(
      [&] {
        while (!timerFired.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate.Wait();
      },
      [&] { gate.stop = true; });
  EXPECT_TRUE(timerFired);
  EXPECT_TRUE(cursorShown);
  EXPECT_TRUE(busyShown);
  EXPECT_EQ(otherClicks, 0);
  EXPECT_EQ(form["Text1"].Text(), "");
  EXPECT_FALSE(end.stopAsked);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(IsBusy());
  // The same input once the work is over does reach the window.
  ClickWithMouse(form, "Command2");
  TypeInto(form, "Text1", "123");
  EXPECT_EQ(otherClicks, 1);
  EXPECT_EQ(form["Text1"].Text(), "123");
  form.Close();
}

TEST(Busy, EscAsksTheWorkToStopOnce) {
  Form form(kSpec);
  form.Show();
  Gate gate;
  int stops = 0;
  // Both presses come in one callback; the first sets the stop flag, so the second must leave
  // stops at 1.
  After(50, [&] {
    PressEscape(form);
    PressEscape(form);
  });
  BusyEnd end = RunBusy([&] { gate.Wait(); },
                        [&] {
                          ++stops;
                          gate.stop = true;
                        });
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(end.stopAsked);
  EXPECT_FALSE(end.closeAsked);
  EXPECT_TRUE(form.IsVisible());
  form.Close();
}

TEST(Busy, ACloseRequestStopsTheWorkThenClosesTheWindow) {
  for (bool fromTitleBar : {true, false}) {
    SCOPED_TRACE(fromTitleBar ? "title bar" : "program");
    Form form(kSpec);
    form.Show();
    Gate gate;
    bool visibleWhileStopping = false;
    // One pass closes through the window object, the other through the form's own Close; both must
    // be held back until the work has ended.
    After(50, [&] { fromTitleBar ? RequestClose(form) : form.Close(); });
    BusyEnd end = RunBusy([&] { gate.Wait(); },
                          [&] {
                            visibleWhileStopping = form.IsVisible();
                            gate.stop = true;
                          });
    EXPECT_TRUE(visibleWhileStopping);  // the window goes only once the work has
    EXPECT_TRUE(end.stopAsked);
    EXPECT_TRUE(end.closeAsked);
    EXPECT_FALSE(form.IsVisible());
  }
}

TEST(Busy, ClosingDuringWorkEndsTheEventLoop) {
  Form form(kSpec);
  Gate gate;
  BusyEnd end;
  form["Command1"].OnClick([&] { end = RunBusy([&] { gate.Wait(); }, [&] { gate.stop = true; }); });
  form.Show();
  // A zero delay still waits for the event loop, so the click and its RunBusy run inside
  // RunEventLoop. That loop ends when the held-back close shuts the last window.
  After(0, [&] { form["Command1"].Click(); });
  After(80, [&] { RequestClose(form); });
  EXPECT_EQ(RunEventLoop(), 0);
  EXPECT_TRUE(end.closeAsked);
  EXPECT_FALSE(form.IsVisible());
}

// Run as its own program by the test below: work that never looks at a stop, and a close.
TEST(BusyChild, WorkThatNeverStops) {
  if (std::getenv("KIT_BUSY_CHILD") == nullptr) GTEST_SKIP() << "run by CloseEndsTheProgram...";
  Form form(kSpec);
  form.Show();
  // The deadline is global to the process, so it is set here in the child and does not touch the
  // other tests.
  SetCloseDeadline(std::chrono::milliseconds(200));
  After(50, [&] { RequestClose(form); });
  std::atomic<bool> never{false};
  RunBusy(
      [&] {
        while (!never.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      [] {});
  std::puts("RunBusy returned");
}

TEST(Busy, CloseEndsTheProgramEvenWhenTheWorkDoesNotStop) {
  // The running test binary starts itself again; the environment variable keeps the child test
  // from running in an ordinary pass.
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  const auto run =
      kit::testing::RunProgram(self, {"--gtest_filter=BusyChild.*"},
                               {.environment = {"KIT_BUSY_CHILD=1", "QT_QPA_PLATFORM=offscreen"},
                                // Without the deadline the child would wait for ever.
                                .in_child = [] { ::alarm(60); }});
  // Status 0 comes from the deadline's _Exit; the alarm would leave a signal and status -1
  // instead.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("RunBusy returned"), std::string::npos);
  EXPECT_EQ(run.out.find("[  PASSED  ]"), std::string::npos);  // ended there, not at the end
}

}  // namespace
}  // namespace tk

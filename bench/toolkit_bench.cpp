// A number box holding long texts: what the program sets, what the user pastes and types, and
// scrolling, each timed with the repaint it causes. A box of tens of millions of digits must
// keep every step under a tenth of a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "toolkit/Toolkit.h"

namespace {

constexpr tk::ControlSpec kControls[] = {
    {tk::ControlKind::MultiLineTextBox, "TextA", "", 120, 240, 2655, 1095, 0},
};

// One shown calculator-sized form for the whole run.
struct Box {
  tk::Form form{
      {.caption = "bench", .clientWidth = 6120, .clientHeight = 6555, .controls = kControls}};
  QPlainTextEdit* edit = nullptr;

  Box() {
    form.Show();
    for (QWidget* w : QApplication::allWidgets()) {
      if (w->objectName() == "TextA") edit = qobject_cast<QPlainTextEdit*>(w);
    }
    if (!edit) std::abort();
  }
  tk::Control& control() { return form["TextA"]; }
  // What the user would see: the pending layout and paint done.
  void Shown() {
    QApplication::processEvents();
    edit->viewport()->repaint();
  }
};

Box& TheBox() {
  static Box box;
  return box;
}

std::string Digits(int64_t n, char first) {
  std::string s(static_cast<size_t>(n), '0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('0' + (first - '0' + i * 7) % 10);
  return s;
}

// What another program copied, then Ctrl+V in the box.
void Copied(const std::string& text) {
  QApplication::clipboard()->setText(QString::fromStdString(text));
}
void Paste(Box& box) {
  box.edit->setFocus();
  QTest::keyClick(box.edit, Qt::Key_V, Qt::ControlModifier);
}

// The program writes a long result into a box that held a short text.
void BM_SetLong(benchmark::State& state) {
  Box& box = TheBox();
  const std::string digits = Digits(state.range(0), '1');
  for (auto _ : state) {
    state.PauseTiming();
    box.control().SetText("2");
    box.Shown();
    state.ResumeTiming();
    box.control().SetText(digits);
    box.Shown();
  }
  // The process's peak so far, against the text's length (run one size alone to read it).
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_bytes_per_digit"] = usage.ru_maxrss * 1024.0 / state.range(0);
}

// A long result replaces another as long.
void BM_ReplaceLong(benchmark::State& state) {
  Box& box = TheBox();
  const std::string digits[2] = {Digits(state.range(0), '1'), Digits(state.range(0), '3')};
  box.control().SetText(digits[1]);
  box.Shown();
  int i = 0;
  for (auto _ : state) {
    box.control().SetText(digits[i ^= 1]);
    box.Shown();
  }
}

// A short result replaces a long one: as fast as setting the short one.
void BM_LongToShort(benchmark::State& state) {
  Box& box = TheBox();
  const std::string digits = Digits(state.range(0), '1');
  for (auto _ : state) {
    state.PauseTiming();
    box.control().SetText(digits);
    box.Shown();
    state.ResumeTiming();
    box.control().SetText("2");
    box.Shown();
  }
}

// The user pastes a long number into an empty box.
void BM_PasteLong(benchmark::State& state) {
  Box& box = TheBox();
  Copied(Digits(state.range(0), '1'));
  for (auto _ : state) {
    state.PauseTiming();
    box.control().SetText("");
    box.Shown();
    state.ResumeTiming();
    Paste(box);
    box.Shown();
  }
}

// One keystroke at the end of a long number the program wrote.
void BM_TypeAfterSet(benchmark::State& state) {
  Box& box = TheBox();
  box.control().SetText(Digits(state.range(0), '1'));
  box.edit->setFocus();
  box.edit->moveCursor(QTextCursor::End);
  box.Shown();
  for (auto _ : state) {
    QTest::keyClick(box.edit, Qt::Key_7);
    box.Shown();
  }
}

// One keystroke at the end of a long number the user pasted.
void BM_TypeAfterPaste(benchmark::State& state) {
  Box& box = TheBox();
  box.control().SetText("");
  Copied(Digits(state.range(0), '1'));
  Paste(box);
  box.edit->moveCursor(QTextCursor::End);
  box.Shown();
  for (auto _ : state) {
    QTest::keyClick(box.edit, Qt::Key_7);
    box.Shown();
  }
}

// One keystroke in the middle of a long number.
void BM_TypeInTheMiddle(benchmark::State& state) {
  Box& box = TheBox();
  box.control().SetText(Digits(state.range(0), '1'));
  box.edit->setFocus();
  QTextCursor cursor = box.edit->textCursor();
  cursor.setPosition(static_cast<int>(state.range(0) / 2));
  box.edit->setTextCursor(cursor);
  box.Shown();
  for (auto _ : state) {
    QTest::keyClick(box.edit, Qt::Key_7);
    box.Shown();
  }
}

// One page of scrolling through a long number, and back to the top at its end.
void BM_ScrollPage(benchmark::State& state) {
  Box& box = TheBox();
  box.control().SetText(Digits(state.range(0), '1'));
  box.Shown();
  QScrollBar* bar = box.edit->verticalScrollBar();
  bar->setValue(0);
  for (auto _ : state) {
    if (bar->value() >= bar->maximum()) {
      bar->setValue(0);
    } else {
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    box.Shown();
  }
}

// A jump of the scroll bar to a random place, as dragging its thumb does.
void BM_ScrollJump(benchmark::State& state) {
  Box& box = TheBox();
  box.control().SetText(Digits(state.range(0), '1'));
  box.Shown();
  QScrollBar* bar = box.edit->verticalScrollBar();
  uint32_t seed = 12345;
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    bar->setValue(static_cast<int>(seed % static_cast<uint32_t>(bar->maximum() + 1)));
    box.Shown();
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SetLong)->Apply(Sizes);
BENCHMARK(BM_SetLong)->Arg(30'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceLong)->Apply(Sizes);
BENCHMARK(BM_LongToShort)->Apply(Sizes);
BENCHMARK(BM_PasteLong)->Apply(Sizes);
BENCHMARK(BM_TypeAfterSet)->Apply(Sizes);
BENCHMARK(BM_TypeAfterPaste)->Apply(Sizes);
BENCHMARK(BM_TypeInTheMiddle)->Apply(Sizes);
BENCHMARK(BM_ScrollPage)->Apply(Sizes);
BENCHMARK(BM_ScrollJump)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  tk::Application app(argc, argv, "bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

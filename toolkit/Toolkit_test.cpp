#include "toolkit/Toolkit.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>

#include "toolkit/TextMapping.h"
#include "toolkit/testing/FormChecks.h"

namespace tk {
namespace {

constexpr std::string_view kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#36c"/></svg>)";
constexpr std::string_view kItems[] = {"txt", "bat", "c"};

constexpr ControlSpec kControls[] = {
    {ControlKind::Frame, "Frame1", "Box", 120, 120, 3000, 1500, -1},
    {ControlKind::MultiLineTextBox, "Text1", "", 120, 240, 2655, 1095, 0, "Frame1", "Box"},
    {ControlKind::TextBox, "Text4(0)", "start", 120, 1800, 1500, 285, 3, {}, "Status"},
    {ControlKind::TextBox, "Text4(1)", "", 120, 2200, 1500, 285, 2, {}, "Address"},
    {ControlKind::CommandButton, "Command1", "Go", 3300, 120, 1095, 375, 1},
    {ControlKind::Label, "Label1", "Status", 1800, 1800, 900, 255},
    {ControlKind::Line, "Line1", "", 120, 2700, 4440, 2700, -1, {}, {}, SystemColor::ToolTipText},
    {ControlKind::ComboBox,
     "Combo1",
     "",
     3300,
     600,
     1215,
     315,
     4,
     {},
     "Extension",
     SystemColor::Default,
     kItems},
};

template <typename W>
W* Widget(const char* name) {
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->objectName() == name) return qobject_cast<W*>(w);
  }
  return nullptr;
}

FormSpec Spec(BorderStyle border = BorderStyle::Sizable) {
  return {.caption = "Sample",
          .iconSvg = kSvg,
          .border = border,
          .maximizeButton = false,
          .clientWidth = 5190,
          .clientHeight = 4560,
          .controls = kControls,
          .initialFocus = "Text4(1)"};
}

// The form's factor as its own conversion states it, to a millionth.
double FactorOf(const Form& form) {
  return form.TwipsToPixels(15'000'000) / 1'000'000.0;
}

// Every control at its twips rectangle times the one factor; a line spans its end points.
void ExpectScaledLayout(const Form& form, std::span<const ControlSpec> controls, double factor) {
  auto px = [&](int32_t twips) { return static_cast<int>(std::lround(twips * factor / 15.0)); };
  for (const ControlSpec& c : controls) {
    const Rect got = form[c.name].PixelRect();
    Rect want{px(c.left), px(c.top), px(c.width), px(c.height)};
    if (c.kind == ControlKind::Line) {
      want = {std::min(want.left, want.width), std::min(want.top, want.height),
              std::abs(want.width - want.left) + 1, std::abs(want.height - want.top) + 1};
    }
    EXPECT_NEAR(got.left, want.left, 1) << c.name;
    EXPECT_NEAR(got.top, want.top, 1) << c.name;
    EXPECT_NEAR(got.width, want.width, 1) << c.name;
    EXPECT_NEAR(got.height, want.height, 1) << c.name;
  }
}

TEST(Form, LaysOutControlsInTwipsInsideTheirContainers) {
  Form form(Spec());
  EXPECT_EQ(form["Text1"].ContainerName(), "Frame1");
  EXPECT_EQ(form["Text1"].TwipsRect(), (Rect{120, 240, 2655, 1095}));  // relative to the frame
  EXPECT_EQ(form.Caption(), "Sample");
  EXPECT_TRUE(form.HasIcon());
  EXPECT_FALSE(form.HasMaximizeButton());
  EXPECT_FALSE(form.IsFixedSize());
  EXPECT_FALSE(Form(Spec(BorderStyle::FixedSingle)).HasMaximizeButton());
  EXPECT_TRUE(Form(Spec(BorderStyle::FixedSingle)).IsFixedSize());
}

// A larger desktop font makes the whole form larger in proportion, and every form keeps the
// desktop's font.
TEST(Form, ScalesWithTheDesktopFont) {
  double previous = 0;
  for (double points : {9.0, 16.0}) {
    SCOPED_TRACE(points);
    testing::DesktopFont desktop(points);
    Form form(Spec());
    const double factor = FactorOf(form);
    // The captions here fit with room to spare: the font's cell alone sets the factor.
    EXPECT_NEAR(factor, testing::CellRatio(QApplication::font()), 0.001);
    EXPECT_GT(factor, previous);
    previous = factor;
    EXPECT_NEAR(form.ClientPixelRect().width, 5190 * factor / 15, 1);
    EXPECT_NEAR(form.ClientPixelRect().height, 4560 * factor / 15, 1);
    ExpectScaledLayout(form, kControls, factor);
    for (const ControlSpec& c : kControls) {
      QWidget* w = Widget<QWidget>(std::string(c.name).c_str());
      EXPECT_EQ(w->font().pointSizeF(), points) << c.name;
      EXPECT_TRUE(testing::CaptionShownWhole(w));
    }
  }
}

// Captions too long for their controls at the cell's factor make the form larger still, never
// its font smaller.
TEST(Form, GrowsUntilEveryCaptionFits) {
  constexpr ControlSpec narrow[] = {
      {ControlKind::CommandButton, "Command7", "D= A^(-1)  (Mod C)", 120, 120, 1300, 375, 0},
      {ControlKind::CommandButton, "Command4", "Lunghezza testo", 120, 600, 1095, 495, 1},
      {ControlKind::CommandButton, "Command9", "C = A / B;  D = Mod", 120, 1200, 1575, 375, 2},
      {ControlKind::Label, "Label6", "Data Packet Size", 120, 1700, 1100, 255},
  };
  for (double points : {9.0, 16.0}) {
    SCOPED_TRACE(points);
    testing::DesktopFont desktop(points);
    Form form({.caption = "fit", .clientWidth = 3200, .clientHeight = 2200, .controls = narrow});
    const double factor = FactorOf(form);
    EXPECT_GT(factor, testing::CellRatio(QApplication::font()) + 0.01);
    ExpectScaledLayout(form, narrow, factor);
    for (const ControlSpec& c : narrow) {
      QWidget* w = Widget<QWidget>(std::string(c.name).c_str());
      EXPECT_EQ(w->font().pointSizeF(), points) << c.name;
      EXPECT_TRUE(testing::CaptionShownWhole(w));
    }
    // Not much more than it takes: a tenth less and some caption would be cut.
    EXPECT_FALSE(std::all_of(std::begin(narrow), std::end(narrow), [&](const ControlSpec& c) {
      QWidget* w = Widget<QWidget>(std::string(c.name).c_str());
      const QRect shown = w->geometry();
      w->resize(static_cast<int>(shown.width() * 0.9), static_cast<int>(shown.height() * 0.9));
      const bool whole = testing::CaptionShownWhole(w);
      w->setGeometry(shown);
      return whole;
    }));
    // A caption shown on two lines still reads back as it was given.
    EXPECT_EQ(form["Command4"].Caption(), "Lunghezza testo");
  }
}

// A form that would not fit the screen at the desktop's font is held to the screen, and only
// then takes a smaller font, for itself alone.
TEST(Form, NeverGrowsBeyondTheScreen) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  constexpr ControlSpec wide[] = {
      {ControlKind::CommandButton, "Command8", "Lunghezza testo", 120, 120, 1095, 495, 0},
      {ControlKind::MultiLineTextBox, "Text8", "", 120, 720, 20000, 9000, 1},
  };
  // As large as the screen at the layouts' own cell, so too large at any larger one.
  const int32_t width = room.width() * 15, height = room.height() * 15;
  for (double points : {9.0, 16.0}) {
    SCOPED_TRACE(points);
    testing::DesktopFont desktop(points);
    Form form({.caption = "wide", .clientWidth = width, .clientHeight = height, .controls = wide});
    form.Show();
    EXPECT_LE(form.ClientPixelRect().width, room.width());
    EXPECT_LE(form.ClientPixelRect().height, room.height());
    const double factor = FactorOf(form);
    EXPECT_LT(factor, testing::CellRatio(QApplication::font()));
    ExpectScaledLayout(form, wide, factor);
    QWidget* button = Widget<QWidget>("Command8");
    EXPECT_LT(button->font().pointSizeF(), points);
    EXPECT_LE(testing::CellRatio(button->font()), factor);
    EXPECT_TRUE(testing::CaptionShownWhole(button));
    // Other windows keep the desktop's font.
    Form small(Spec());
    EXPECT_EQ(Widget<QWidget>("Command1")->font().pointSizeF(), points);
    form.Close();
  }
}

// The boxes laid out below a frame's caption sit inside the border it draws, at every scale.
TEST(Form, FrameBoxesLieInsideTheBorder) {
  constexpr ControlSpec framed[] = {
      {ControlKind::Frame, "Frame1", "A", 120, 120, 2895, 1455},
      {ControlKind::MultiLineTextBox, "TextA", "", 120, 240, 2655, 1095, 0, "Frame1", "A"},
      {ControlKind::Frame, "Frame9", "Ping...", 3120, 120, 2895, 1455},
      {ControlKind::TextBox, "Text9", "", 120, 240, 2175, 285, 1, "Frame9", "Host"},
  };
  // A narrow font leaves the height to set the factor: the tightest case for the caption.
  for (auto [points, stretch] : {std::pair{9.0, 100}, std::pair{16.0, 100}, std::pair{9.0, 70}}) {
    SCOPED_TRACE(points);
    SCOPED_TRACE(stretch);
    testing::DesktopFont desktop(points, stretch);
    Form form({.caption = "frames", .clientWidth = 6120, .clientHeight = 1700, .controls = framed});
    form.Show();
    for (auto [frame, box] : {std::pair{"Frame1", "TextA"}, std::pair{"Frame9", "Text9"}}) {
      const QRect inside = testing::InsideBorder(Widget<QWidget>(frame));
      const Rect b = form[box].PixelRect();
      EXPECT_TRUE(inside.contains(QRect(b.left, b.top, b.width, b.height)))
          << box << " at " << b.left << "," << b.top << " " << b.width << "x" << b.height
          << "; inside the border: " << inside.left() << "," << inside.top() << " "
          << inside.width() << "x" << inside.height();
      EXPECT_TRUE(testing::CaptionShownWhole(Widget<QWidget>(frame)));
    }
    form.Close();
  }
}

TEST(Form, NamesCaptionsAndAccessibleNames) {
  Form form(Spec());
  EXPECT_EQ(form["Command1"].Caption(), "Go");
  EXPECT_EQ(form["Frame1"].Caption(), "Box");
  EXPECT_EQ(form["Label1"].Caption(), "Status");
  EXPECT_EQ(form["Text4(0)"].AccessibleName(), "Status");
  EXPECT_EQ(form["Text1"].AccessibleName(), "Box");
  EXPECT_EQ(form["Text4(0)"].Text(), "start");  // initial text
  EXPECT_FALSE(form.Has("Text9"));
  EXPECT_THROW(form["Text9"], std::out_of_range);
  form["Label1"].SetCaption("12 caratteri");
  EXPECT_EQ(form["Label1"].Caption(), "12 caratteri");
  // Object names are the control names, so assistive tools and tests can find them.
  EXPECT_NE(Widget<QWidget>("Text4(0)"), nullptr);
}

TEST(Form, TabOrderFollowsTabIndexAndInitialFocusIsGiven) {
  Form form(Spec());
  form.Show();
  EXPECT_EQ(form.TabOrder(),
            (std::vector<std::string>{"Text1", "Command1", "Text4(1)", "Text4(0)", "Combo1"}));
  EXPECT_EQ(form.FocusedControl(), "Text4(1)");
  EXPECT_TRUE(form["Text4(1)"].HasFocus());
  form.Close();
}

TEST(Form, ComboHasItsListInOrderAndNothingSelected) {
  Form form(Spec());
  EXPECT_EQ(form["Combo1"].Items(), (std::vector<std::string>{"txt", "bat", "c"}));
  EXPECT_EQ(form["Combo1"].SelectedIndex(), -1);
  EXPECT_EQ(form["Combo1"].Text(), "");
  form["Combo1"].SetText("html");
  EXPECT_EQ(form["Combo1"].Text(), "html");
}

TEST(TextBox, SetTextReadsBackExactly) {
  Form form(Spec());
  const std::string texts[] = {
      "",
      "two\r\nlines",
      "lone\nlf and lone\rcr\r\n\r\n",
      std::string("nul\0inside", 10),
      "accènti € ✓",
      "\xff\xfe not utf-8",
      std::string(200000, '7'),
  };
  for (const char* box : {"Text1", "Text4(0)"}) {
    for (const std::string& t : texts) {
      form[box].SetText(t);
      EXPECT_EQ(form[box].Text(), t) << box;
    }
  }
}

std::string Digits(size_t n, size_t seed = 0) {
  std::string s(n, '0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('0' + (i * 7 + seed) % 10);
  return s;
}

// What the widget holds reads back as the lines it shows, however long: a character typed and
// taken away again leaves every text as it was.
TEST(TextBox, EditedLongLinesReadBackWhole) {
  Form form(Spec());
  form.Show();
  auto* text1 = Widget<QPlainTextEdit>("Text1");
  const std::string texts[] = {
      Digits(100000),
      Digits(9000) + "\r\n" + Digits(5) + "\r\n\r\n" + Digits(30000, 3) + "\r\n",
      "a\u00a0b\u2028c " + std::string(20000, 'w') + " parole " + Digits(7000),
      std::string(3000, ' ') + Digits(4097) + std::string(5000, '\t'),
  };
  for (const std::string& t : texts) {
    form["Text1"].SetText(t);
    text1->setFocus();
    text1->moveCursor(QTextCursor::End);
    QTest::keyClick(text1, Qt::Key_X);
    QTest::keyClick(text1, Qt::Key_Backspace);
    EXPECT_EQ(form["Text1"].Text(), t);
    // All of it copies as one text too.
    text1->selectAll();
    QTest::keyClick(text1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(TypedToText(QApplication::clipboard()->text().toStdString()), t);
  }
  form.Close();
}

// A long number wraps as one: every display line of it holds the same count of digits.
TEST(TextBox, LongNumberWrapsWithoutASeam) {
  for (bool shownFirst : {true, false}) {
    SCOPED_TRACE(shownFirst);
    Form form(Spec());
    if (shownFirst) form.Show();
    form["Text1"].SetText(Digits(50000));
    form.Show();
    QApplication::processEvents();
    auto* text1 = Widget<QPlainTextEdit>("Text1");
    QTextDocument* doc = text1->document();
    int perLine = 0, lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && lines < 400; block = block.next()) {
      doc->documentLayout()->blockBoundingRect(block);  // lays the block out
      QTextLayout* layout = block.layout();
      for (int i = 0; i < layout->lineCount(); ++i, ++lines) {
        const int length = layout->lineAt(i).textLength();
        if (perLine == 0) perLine = length;
        ASSERT_EQ(length, perLine) << "line " << lines;
      }
    }
    EXPECT_GT(perLine, 10);
    EXPECT_GE(lines, 400);
    form.Close();
  }
}

// The user's edits on a long number, played alongside a plain string with a cursor: moving,
// typing, deleting either way and breaking lines all land where they would in one long line.
TEST(TextBox, EditsOfALongNumberLandWhereTheyWouldInOneLine) {
  Form form(Spec());
  form.Show();
  auto* text1 = Widget<QPlainTextEdit>("Text1");
  std::string model = Digits(12000) + "\n" + Digits(6000, 5);
  form["Text1"].SetText(model);
  text1->setFocus();
  text1->moveCursor(QTextCursor::Start);
  size_t cursor = 0;
  std::mt19937 random(2026);
  for (int step = 0; step < 1200; ++step) {
    const unsigned pick = random() % 100;
    if (pick < 55) {  // runs to the right, across the pieces of the line
      const unsigned run = random() % 80;
      for (unsigned i = 0; i < run; ++i) QTest::keyClick(text1, Qt::Key_Right);
      cursor = std::min(model.size(), cursor + run);
    } else if (pick < 70) {
      const unsigned run = random() % 40;
      for (unsigned i = 0; i < run; ++i) QTest::keyClick(text1, Qt::Key_Left);
      cursor = run > cursor ? 0 : cursor - run;
    } else if (pick < 80) {
      QTest::keyClick(text1, Qt::Key_Backspace);
      if (cursor > 0) model.erase(--cursor, 1);
    } else if (pick < 90) {
      QTest::keyClick(text1, Qt::Key_Delete);
      if (cursor < model.size()) model.erase(cursor, 1);
    } else if (pick < 98) {
      QTest::keyClick(text1, Qt::Key_5);
      model.insert(cursor++, 1, '5');
    } else {
      QTest::keyClick(text1, Qt::Key_Return);
      model.insert(cursor++, 1, '\n');
    }
    if (step % 300 == 299) {
      ASSERT_EQ(form["Text1"].Text(), TypedToText(model)) << step;
    }
  }
  EXPECT_EQ(form["Text1"].Text(), TypedToText(model));
  form.Close();
}

// What the user pastes keeps its lines, and a long pasted line grows by typing like any other.
TEST(TextBox, PastedLongTextReadsBackAndTakesTyping) {
  Form form(Spec());
  form.Show();
  auto* text1 = Widget<QPlainTextEdit>("Text1");
  form["Text1"].SetText("A=");
  text1->setFocus();
  text1->moveCursor(QTextCursor::End);
  const std::string pasted = Digits(20000) + "\r\n" + Digits(3) + "\n" + Digits(3900, 1);
  QApplication::clipboard()->setText(QString::fromStdString(pasted));
  QTest::keyClick(text1, Qt::Key_V, Qt::ControlModifier);
  const std::string typed = Digits(300, 2);
  QTest::keyClicks(text1, QString::fromStdString(typed));
  EXPECT_EQ(form["Text1"].Text(),
            "A=" + Digits(20000) + "\r\n" + Digits(3) + "\r\n" + Digits(3900, 1) + typed);
  // Undone, the paste and what followed leave the text as it was set.
  for (int i = 0; i < 20 && form["Text1"].Text() != "A="; ++i) text1->undo();
  EXPECT_EQ(form["Text1"].Text(), "A=");
  form.Close();
}

TEST(TextBox, TypedLineBreaksReadBackAsCrLf) {
  Form form(Spec());
  form.Show();
  auto* text1 = Widget<QPlainTextEdit>("Text1");
  ASSERT_NE(text1, nullptr);
  form["Text1"].SetText("ab");
  text1->setFocus();
  text1->moveCursor(QTextCursor::End);
  QTest::keyClick(text1, Qt::Key_Return);
  QTest::keyClicks(text1, "cd");
  QTest::keyClick(text1, Qt::Key_Enter);
  EXPECT_EQ(form["Text1"].Text(), "ab\r\ncd\r\n");
  // An edit keeps the characters it did not touch, no-break spaces and line separators included.
  form["Text1"].SetText("a\u00a0b\u2028c");
  text1->moveCursor(QTextCursor::End);
  QTest::keyClicks(text1, "x");
  EXPECT_EQ(form["Text1"].Text(), "a\u00a0b\u2028cx");
  form.Close();
}

TEST(Form, ClickRunsTheHandlerAndLoadRunsBeforeShow) {
  Form form(Spec());
  int clicks = 0;
  bool visibleAtLoad = true;
  form["Command1"].OnClick([&] { ++clicks; });
  form.OnLoad([&] { visibleAtLoad = form.IsVisible(); });
  form["Command1"].Click();
  form["Command1"].Click();
  EXPECT_EQ(clicks, 2);
  form.Show();
  EXPECT_FALSE(visibleAtLoad);
  EXPECT_TRUE(form.IsVisible());
  form.Close();
}

TEST(Form, AFailureInAHandlerBecomesABoxAndTheWindowGoesOn) {
  TestSeam seam;
  Form form(Spec());
  struct Case {
    std::function<void()> handler;
    std::string text;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "Memoria insufficiente."},
      {[] { throw std::runtime_error("disco pieno"); }, "disco pieno"},
      {[] { throw 42; }, "Errore imprevisto."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    form.OnLoad(c.handler);
    form["Command1"].OnClick(c.handler);
    form["Command1"].Click();
    ASSERT_FALSE(seam.Boxes().empty());
    EXPECT_EQ(seam.Boxes().back(), (TestSeam::Box{c.text, "kit-test", MsgIcon::Critical}));
  }
  form.Show();  // the load handler throws too
  EXPECT_TRUE(form.IsVisible());
  EXPECT_EQ(seam.Boxes().size(), 4u);
  int after = 0;
  form["Command1"].OnClick([&] { ++after; });
  form["Command1"].Click();
  EXPECT_EQ(after, 1);
  form.Close();
}

TEST(Form, ResizeEventMayClampTheSize) {
  Form form(Spec());
  int resizes = 0;
  form.OnResize([&] {
    ++resizes;
    if (form.Width() > 6000) form.SetWidth(6000);
  });
  form.Show();
  form.Resize(9000, 4500);
  EXPECT_GT(resizes, 0);
  EXPECT_EQ(form.Width(), 6000);
  EXPECT_EQ(form.Height(), 4500);
  form.Resize(3000, 2000);
  EXPECT_EQ(form.Width(), 3000);
  form.Close();
}

TEST(Services, SeamRecordsBoxesBeepsAndEnd) {
  TestSeam seam;
  Form form(Spec());
  form.Show();
  std::vector<bool> visibleDuringBox;
  seam.OnBox([&](const TestSeam::Box&) { visibleDuringBox.push_back(form.IsVisible()); });
  MsgBox("Si e' verificato un errore.", MsgIcon::Exclamation, "Errore!");
  MsgBox("untitled");
  Beep();
  Beep();
  ASSERT_EQ(seam.Boxes().size(), 2u);
  EXPECT_EQ(seam.Boxes()[0],
            (TestSeam::Box{"Si e' verificato un errore.", "Errore!", MsgIcon::Exclamation}));
  EXPECT_EQ(seam.Boxes()[1], (TestSeam::Box{"untitled", "kit-test", MsgIcon::None}));
  EXPECT_EQ(visibleDuringBox, (std::vector<bool>{true, true}));
  EXPECT_EQ(seam.Beeps(), 2);
  EndProgram();
  EXPECT_TRUE(seam.Ended());
  EXPECT_FALSE(form.IsVisible());
}

TEST(Services, ProgramFolderIsTheExecutablesFolder) {
  std::string folder = ProgramFolder();
  EXPECT_EQ(folder, std::filesystem::canonical("/proc/self/exe").parent_path().string());
  EXPECT_NE(folder.back(), '/');
}

TEST(Keyboard, EnterPressesTheFocusedButtonOnce) {
  Form form(Spec());
  int clicks = 0;
  form["Command1"].OnClick([&] { ++clicks; });
  form.Show();
  auto* button = Widget<QPushButton>("Command1");
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(clicks, 1);
  QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(clicks, 2);
  // A held key repeats its press: still one command.
  QTest::keyPress(button, Qt::Key_Return);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, {}, true);
  QApplication::sendEvent(button, &repeat);
  QTest::keyRelease(button, Qt::Key_Return);
  EXPECT_EQ(clicks, 3);
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(clicks, 4);
  // Enter in a box is the box's own: no button runs.
  auto* box = Widget<QLineEdit>("Text4(1)");
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(clicks, 4);
  form.Close();
}

// Message boxes take the desktop's font, and Enter or Esc closes them.
TEST(Services, MessageBoxesUseTheDesktopFontAndCloseFromTheKeyboard) {
  for (double points : {9.0, 16.0}) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      SCOPED_TRACE(points);
      testing::DesktopFont desktop(points);
      Form form(Spec());
      form.Show();
      double boxPoints = 0;
      QString boxText;
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxPoints = box->font().pointSizeF();
        boxText = box->text();
        QTest::keyClick(box, key);
      });
      QTimer watchdog;  // a box the key did not close fails the test instead of hanging it
      watchdog.setSingleShot(true);
      QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
      });
      watchdog.start(5000);
      MsgBox("Si e' verificato un errore.", MsgIcon::Exclamation, "Errore!");
      EXPECT_TRUE(watchdog.isActive()) << "the box did not close on the key";
      EXPECT_EQ(boxText, "Si e' verificato un errore.");
      EXPECT_EQ(boxPoints, points);
      EXPECT_EQ(Widget<QWidget>("Command1")->font().pointSizeF(), points);
      form.Close();
    }
  }
}

// A text longer than its single-line box shows its start, can be reached whole with the cursor,
// and is all in the accessible value.
TEST(TextBox, LongTextInASingleLineBoxShowsItsStartAndCanBeReadWhole) {
  const std::string longest = "-1   [ inet_addr: bad IP format ]";
  constexpr ControlSpec status[] = {
      {ControlKind::TextBox, "Text4(0)", "", 1680, 2040, 2415, 285, 0, {}, "Return Status"},
  };
  for (double points : {9.0, 16.0}) {
    SCOPED_TRACE(points);
    testing::DesktopFont desktop(points);
    Form form({.caption = "status", .clientWidth = 4200, .clientHeight = 2500, .controls = status});
    form.Show();
    const std::string text = longest + " " + longest;  // longer than the box at any font
    form["Text4(0)"].SetText(text);
    auto* box = Widget<QLineEdit>("Text4(0)");
    box->grab();  // the box scrolls its text as it paints
    ASSERT_GT(box->fontMetrics().horizontalAdvance(QString::fromStdString(text)), box->width());
    EXPECT_EQ(box->cursorPosition(), 0);
    EXPECT_LT(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
              box->fontMetrics().averageCharWidth() * 2);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->text(QAccessible::Value).toStdString(), text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    box->grab();
    EXPECT_EQ(box->cursorPosition(), static_cast<int>(text.size()));
    EXPECT_LE(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().right(), box->width());
    EXPECT_EQ(form["Text4(0)"].Text(), text);
    form.Close();
  }
}

TEST(Form, ScreenshotIsWritten) {
  Form form(Spec());
  form.Show();
  auto path = std::filesystem::temp_directory_path() / "kit-toolkit-shot.png";
  ASSERT_TRUE(form.SaveScreenshot(path.string()));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  std::filesystem::remove(path);
  form.Close();
}

}  // namespace
}  // namespace tk

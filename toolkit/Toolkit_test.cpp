#include "toolkit/Toolkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <filesystem>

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

TEST(Form, LaysOutControlsInTwipsInsideTheirContainers) {
  Form form(Spec());
  EXPECT_EQ(form.TwipsToPixels(1440), 96);  // offscreen screens report 96 logical DPI
  EXPECT_EQ(form.ClientPixelRect(), (Rect{0, 0, 346, 304}));
  EXPECT_EQ(form["Frame1"].PixelRect(), (Rect{8, 8, 200, 100}));
  EXPECT_EQ(form["Text1"].ContainerName(), "Frame1");
  EXPECT_EQ(form["Text1"].PixelRect(), (Rect{8, 16, 177, 73}));  // relative to the frame
  EXPECT_EQ(form["Command1"].PixelRect(), (Rect{220, 8, 73, 25}));
  EXPECT_EQ(form["Line1"].PixelRect(), (Rect{8, 180, 289, 1}));
  EXPECT_EQ(form.Caption(), "Sample");
  EXPECT_TRUE(form.HasIcon());
  EXPECT_FALSE(form.HasMaximizeButton());
  EXPECT_FALSE(form.IsFixedSize());
  EXPECT_FALSE(Form(Spec(BorderStyle::FixedSingle)).HasMaximizeButton());
  EXPECT_TRUE(Form(Spec(BorderStyle::FixedSingle)).IsFixedSize());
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

TEST(Form, CaptionsFitTheirControlsAtTheFormsFont) {
  constexpr ControlSpec narrow[] = {
      {ControlKind::CommandButton, "Command7", "D= A^(-1)  (Mod C)", 120, 120, 1575, 375, 0},
      {ControlKind::CommandButton, "Command4", "Lunghezza testo", 120, 600, 1095, 495, 1},
      {ControlKind::Label, "Label6", "Data Packet Size", 120, 1200, 1575, 255},
  };
  Form form({.caption = "fit", .clientWidth = 3000, .clientHeight = 1800, .controls = narrow});
  for (const char* name : {"Command7", "Command4", "Label6"}) {
    QWidget* w = Widget<QWidget>(name);
    ASSERT_NE(w, nullptr);
    auto* button = qobject_cast<QPushButton*>(w);
    QString shown = button ? button->text() : qobject_cast<QLabel*>(w)->text();
    QStringList lines = shown.split('\n');
    for (const QString& line : lines)
      EXPECT_LT(w->fontMetrics().horizontalAdvance(line), w->width()) << name;
    EXPECT_LE(lines.size() * w->fontMetrics().lineSpacing(), w->height()) << name;
  }
  // A caption shown on two lines still reads back as it was given.
  EXPECT_EQ(form["Command4"].Caption(), "Lunghezza testo");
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

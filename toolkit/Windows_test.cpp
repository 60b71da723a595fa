// The four windows follow the desktop: at a normal and at a large desktop font every control sits
// at its twips rectangle times its form's one factor, every caption is drawn whole, the forms and
// their message boxes take the desktop's font, and the boxes inside frames sit inside the border.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <string>

#include "netlookup/echoscope/Form1.h"
#include "netlookup/nomaddr/Form1.h"
#include "numerion/app/Form1.h"
#include "scribola/Form1.h"
#include "toolkit/Toolkit.h"
#include "toolkit/testing/FormChecks.h"

namespace {

using tk::testing::CaptionShownWhole;
using tk::testing::CellRatio;
using tk::testing::DesktopFont;
using tk::testing::InsideBorder;

// The search goes by the object name "Form1", which all four windows must carry, and returns the
// first visible match, so only one of them may be open at a time.
QWidget* ShownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->objectName() == "Form1") return w;
  }
  return nullptr;
}

double FontOfMessageBoxOver(QWidget* window) {
  window->activateWindow();
  double points = 0;
  // Queued before the box opens, this runs inside the box's own event loop, reads the font and
  // accepts the box so that MsgBox can return. If another kind of modal window is active, points
  // stays 0 and the caller's comparison fails.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      points = box->font().pointSizeF();
      box->accept();
    }
  });
  tk::MsgBox("Omissione del nome del file", tk::MsgIcon::Critical, "ERRORE");
  return points;
}

template <typename Window>
void ExpectFollowsTheDesktop(int32_t clientWidth, int32_t clientHeight, double points) {
  Window window;
  tk::Form& form = window.Window();
  form.Show();
  QWidget* top = ShownWindow();
  ASSERT_NE(top, nullptr);
  // At 15 twips to the pixel, 15,000,000 twips are a million pixels, so the division recovers the
  // factor to about six decimals: 1,250,000 pixels give 1.25.
  const double factor = form.TwipsToPixels(15'000'000) / 1'000'000.0;
  EXPECT_GE(factor, CellRatio(QApplication::font()) - 1e-6);
  auto px = [&](int32_t twips) { return twips * factor / 15.0; };
  EXPECT_NEAR(form.ClientPixelRect().width, px(clientWidth), 1);
  EXPECT_NEAR(form.ClientPixelRect().height, px(clientHeight), 1);
  EXPECT_EQ(top->font().pointSizeF(), points);
  int controls = 0;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    const std::string name = w->objectName().toStdString();
    // Child widgets whose names the form does not know have no twips rectangle to compare with.
    if (!form.Has(name)) continue;
    ++controls;
    const tk::Control& c = form[name];
    const tk::Rect t = c.TwipsRect(), p = c.PixelRect();
    // A line keeps its second end point in width and height. With x ends at 300 and 150 twips and
    // factor 1, they fall at pixels 20 and 10, so left is 10 and width 11, both end pixels
    // counted.
    if (c.Kind() == tk::ControlKind::Line) {
      EXPECT_NEAR(p.left, std::min(px(t.left), px(t.width)), 1) << name;
      EXPECT_NEAR(p.top, std::min(px(t.top), px(t.height)), 1) << name;
      EXPECT_NEAR(p.width, std::abs(px(t.width) - px(t.left)) + 1, 1) << name;
      EXPECT_NEAR(p.height, std::abs(px(t.height) - px(t.top)) + 1, 1) << name;
      continue;
    }
    EXPECT_NEAR(p.left, px(t.left), 1) << name;
    EXPECT_NEAR(p.top, px(t.top), 1) << name;
    EXPECT_NEAR(p.width, px(t.width), 1) << name;
    EXPECT_NEAR(p.height, px(t.height), 1) << name;
    EXPECT_EQ(w->font().pointSizeF(), points) << name;
    EXPECT_TRUE(CaptionShownWhole(w));
    if (!c.ContainerName().empty()) {
      // Both rectangles are in the parent frame's coordinates, so they compare directly.
      const QRect inside = InsideBorder(w->parentWidget());
      EXPECT_TRUE(inside.contains(w->geometry()))
          << name << " pokes out of the border of " << c.ContainerName();
    }
  }
  // Without this, a loop that matched no names would pass unnoticed.
  EXPECT_GT(controls, 4);
  EXPECT_EQ(FontOfMessageBoxOver(top), points);
  form.Close();
}

class Windows : public ::testing::TestWithParam<double> {};

TEST_P(Windows, FollowTheDesktopFont) {
  // Must be set before any window is built, and lasts until all four are checked.
  DesktopFont desktop(GetParam());
  {
    // The four windows share the same checks, so the trace tells which one failed.
    SCOPED_TRACE("numerion");
    // Client size in twips: 408 by 437 pixels at factor 1.
    ExpectFollowsTheDesktop<Form1>(6120, 6555, GetParam());
  }
  {
    SCOPED_TRACE("echoscope");
    ExpectFollowsTheDesktop<echoscope::Form1>(5190, 4560, GetParam());
  }
  {
    SCOPED_TRACE("nomaddr");
    ExpectFollowsTheDesktop<nomaddr::Form1>(4680, 2685, GetParam());
  }
  {
    SCOPED_TRACE("scribola");
    ExpectFollowsTheDesktop<scribola::Form1>(9630, 8175, GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(DefaultAndLargeFont, Windows, ::testing::Values(9.0, 16.0));

}  // namespace

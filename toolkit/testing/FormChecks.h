// What the window tests look at in the widgets themselves: the desktop font of the moment, whether
// a caption is drawn whole, where a frame's border was painted.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace tk::testing {

// The desktop font for the life of the object; a narrow one where stretch is below 100.
class DesktopFont {
 public:
  explicit DesktopFont(double points, int stretch = 100) : saved_(QApplication::font()) {
    QFont font("DejaVu Sans");
    font.setPointSizeF(points);
    font.setStretch(stretch);
    QApplication::setFont(font);
  }
  ~DesktopFont() { QApplication::setFont(saved_); }
  DesktopFont(const DesktopFont&) = delete;
  DesktopFont& operator=(const DesktopFont&) = delete;

 private:
  QFont saved_;
};

// The font's average letter width and height against the 6 x 13 cell, the larger of the two.
inline double CellRatio(const QFont& font) {
  const QString letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const double width = QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
  return std::max(width / 6.0, QFontMetrics(font).height() / 13.0);
}

// A button's, label's or frame's caption fits the room the style draws it in.
inline ::testing::AssertionResult CaptionShownWhole(const QWidget* w) {
  const QFontMetrics fm = w->fontMetrics();
  QString text;
  QRect room = w->rect();
  if (auto* b = qobject_cast<const QPushButton*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    text = b->text();
  } else if (auto* l = qobject_cast<const QLabel*>(w)) {
    room = l->contentsRect();
    text = l->text();
  } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
    text = g->title();
    room.setHeight(fm.height());
  }
  if (text.isEmpty()) return ::testing::AssertionSuccess();
  const QStringList lines = text.split('\n');
  for (const QString& line : lines) {
    if (fm.horizontalAdvance(line) > room.width())
      return ::testing::AssertionFailure()
             << w->objectName().toStdString() << ": \"" << line.toStdString() << "\" is "
             << fm.horizontalAdvance(line) << " px wide in " << room.width();
  }
  const int height = fm.height() + (static_cast<int>(lines.size()) - 1) * fm.lineSpacing();
  if (height > room.height())
    return ::testing::AssertionFailure() << w->objectName().toStdString() << ": " << lines.size()
                                         << " lines need " << height << " px of " << room.height();
  return ::testing::AssertionSuccess();
}

// The area inside a frame's border as painted (the frame alone, without its boxes): from each
// edge, past the first painted line and on to the first pixel of the frame's inner colour, found
// across the frame's middle.
inline QRect InsideBorder(QWidget* frame) {
  const QColor ground = frame->palette().color(QPalette::Window);
  QImage image(frame->size(), QImage::Format_RGB32);
  image.fill(ground);
  frame->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  const int w = image.width(), h = image.height();
  const int x = w * 3 / 4, y = h / 2;
  const QRgb inner = image.pixel(x, y);
  auto inked = [&](int px, int py) { return image.pixel(px, py) != ground.rgb(); };
  auto in = [&](int px, int py) { return image.pixel(px, py) == inner; };
  int top = 0, bottom = h - 1, left = 0, right = w - 1;
  while (top < y && !inked(x, top)) ++top;
  while (top < y && !in(x, top)) ++top;
  while (bottom > y && !inked(x, bottom)) --bottom;
  while (bottom > y && !in(x, bottom)) --bottom;
  while (left < x && !inked(left, y)) ++left;
  while (left < x && !in(left, y)) ++left;
  while (right > x && !inked(right, y)) --right;
  while (right > x && !in(right, y)) --right;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace tk::testing

#include "toolkit/Toolkit.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <QVariant>

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "toolkit/TextMapping.h"

namespace tk {
namespace {

std::string g_programName;
std::string g_startMessages;

void ShowHandlerFailure(std::string_view text);

// A failure that escapes a program's handler would end the program through the event loop and
// lose what the user has in the window; it becomes a message box and the window goes on.
void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    ShowHandlerFailure("Memoria insufficiente.");
  } catch (const std::exception& e) {
    ShowHandlerFailure(e.what());
  } catch (...) {
    ShowHandlerFailure("Errore imprevisto.");
  }
}
TestSeam* g_seam = nullptr;

QString ToQ(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string FromQ(const QString& s) {
  return s.toUtf8().toStdString();
}

// The layouts were drawn in twips for the 6 x 13 pixel character cell of an 8-point font at
// 96 DPI, 15 twips to the pixel. A form's factor stretches that pixel to its font's cell.
constexpr double kTwipsPerPixel = 15.0;
constexpr double kCellWidth = 6.0, kCellHeight = 13.0;

int32_t Scaled(double factor, int32_t twips) {
  return static_cast<int32_t>(std::lround(twips * factor / kTwipsPerPixel));
}
int32_t Unscaled(double factor, int32_t px) {
  return static_cast<int32_t>(std::lround(px * kTwipsPerPixel / factor));
}

// The larger of the font's average letter width and its height, each against the cell.
double CellRatio(const QFont& font) {
  static const QString letters =
      QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const double width = QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
  return std::max(width / kCellWidth, QFontMetrics(font).height() / kCellHeight);
}

QPalette::ColorRole RoleOf(SystemColor c) {
  switch (c) {
    case SystemColor::ToolTipText:
      return QPalette::ToolTipText;
    case SystemColor::ButtonShadow:
      return QPalette::Dark;
    case SystemColor::ButtonHighlight:
      return QPalette::Light;
    case SystemColor::WindowText:
    case SystemColor::Default:
      break;
  }
  return QPalette::WindowText;
}

// A straight line between two points of its parent, drawn in a palette role.
class LineWidget : public QWidget {
 public:
  LineWidget(QWidget* parent, QPoint a, QPoint b, QPalette::ColorRole role)
      : QWidget(parent), role_(role) {
    // Built from the corners: a rectangle normalized from reversed end points loses a pixel.
    const QRect box(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                    QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    setGeometry(box);
    a_ = a - box.topLeft();
    b_ = b - box.topLeft();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(palette().color(role_), 1));
    p.drawLine(a_, b_);
  }

 private:
  QPalette::ColorRole role_;
  QPoint a_, b_;
};

// A multi-line box keeps a long line as pieces of about two thousand characters, each a block of
// its own marked as the continuation of the one before: the widget lays text out a block at a
// time, so an edit, a paste or a scroll costs the pieces it touches, never the whole line. A
// piece holds a whole number of display lines of digits, so a long number wraps without a seam.
// Reading, copying and the cursor treat the marks as nothing.
constexpr int kContinues = QTextFormat::UserProperty + 1;
constexpr int kPieceTarget = 2048;

bool Continues(const QTextBlock& block) {
  return block.blockFormat().hasProperty(kContinues);
}

QTextBlockFormat ContinuationFormat() {
  QTextBlockFormat format;
  format.setProperty(kContinues, true);
  return format;
}

class LongTextEdit : public QPlainTextEdit {
 public:
  explicit LongTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

  // The text with '\n' between lines; replaces everything, undo history included.
  void SetLines(const QString& text) {
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    setPlainText(QString());
    if (!text.isEmpty()) {
      // One edit, inserted a piece at a time: the widget lays out only what it shows.
      QTextCursor cursor(doc);
      cursor.beginEditBlock();
      Insert(cursor, text, PieceLength());
      cursor.endEditBlock();
    }
    doc->setUndoRedoEnabled(true);
    moveCursor(QTextCursor::Start);
  }

  // Lines joined by '\n', the marks between pieces left out.
  QString Lines() const { return Between(0, document()->characterCount() - 1); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    QTextCursor cursor = textCursor();
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QTextBlock block = cursor.block();
    const bool atStart = cursor.position() == block.position();
    const bool atEnd = cursor.position() == block.position() + block.length() - 1;
    if (!isReadOnly() && plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      // A typed break is a real one, even inside a piece of a long line.
      cursor.beginEditBlock();
      cursor.removeSelectedText();
      cursor.insertBlock(QTextBlockFormat());
      cursor.endEditBlock();
      setTextCursor(cursor);
      ensureCursorVisible();
      return;
    }
    if (!isReadOnly() && plain && !cursor.hasSelection()) {
      // Deleting across the mark deletes the character beyond it.
      if (e->key() == Qt::Key_Delete && atEnd && Continues(block.next())) {
        cursor.movePosition(QTextCursor::NextCharacter);
        cursor.deleteChar();
        setTextCursor(cursor);
        return;
      }
      if (e->key() == Qt::Key_Backspace && atStart && Continues(block)) {
        cursor.movePosition(QTextCursor::PreviousCharacter);
        cursor.deletePreviousChar();
        setTextCursor(cursor);
        return;
      }
    }
    QPlainTextEdit::keyPressEvent(e);
    cursor = textCursor();
    if (plain && !cursor.hasSelection()) {
      // The two sides of a mark are one place: the cursor does not stop twice.
      const QTextBlock now = cursor.block();
      if (e->key() == Qt::Key_Right && Continues(now) && cursor.position() == now.position() &&
          atEnd) {
        cursor.movePosition(QTextCursor::NextCharacter);
        setTextCursor(cursor);
      } else if (e->key() == Qt::Key_Left && atStart && Continues(block) &&
                 cursor.position() == now.position() + now.length() - 1) {
        cursor.movePosition(QTextCursor::PreviousCharacter);
        setTextCursor(cursor);
      }
    }
    if (!e->text().isEmpty()) {
      QTextCursor cutter(document());
      cutter.joinPreviousEditBlock();
      SplitBetween(textCursor().position(), textCursor().position());
      cutter.endEditBlock();
    }
  }

  void insertFromMimeData(const QMimeData* source) override {
    if (isReadOnly() || !source || !source->hasText()) return;
    QString text = source->text();
    if (text.contains('\r')) {
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      text.replace('\r', '\n');
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int from = cursor.position();
    Insert(cursor, text, PieceLength());
    SplitBetween(from, cursor.position());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
  }

  QMimeData* createMimeDataFromSelection() const override {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(Between(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
  }

 private:
  // Characters a display line holds, as far as digits go: the pieces are a whole number of them.
  int PieceLength() const {
    double width = viewport()->width();
    if (!isVisible()) {
      width = this->width() - 2 * frameWidth() -
              (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                   ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)
                   : 0);
    }
    width -= 2 * document()->documentMargin();
    const double digit = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    const int perLine = std::max(1, static_cast<int>(width / std::max(digit, 1.0)));
    return perLine * std::max(1, kPieceTarget / perLine);
  }

  // Where to end a piece of at most `piece` characters: after a space in its second half if
  // there is one, so words stay whole, and never inside a surrogate pair.
  static qsizetype Cut(QStringView line, int piece) {
    qsizetype cut = std::min<qsizetype>(piece, line.size());
    const QStringView tail = line.mid(piece / 2, cut - piece / 2);
    // Looked for forwards first: that search is the fast one, and digits have no spaces.
    if (tail.indexOf(u' ') >= 0 || tail.indexOf(u'\t') >= 0) {
      const qsizetype space = std::max(tail.lastIndexOf(u' '), tail.lastIndexOf(u'\t'));
      return piece / 2 + space + 1;
    }
    if (cut < line.size() && line[cut - 1].isHighSurrogate()) --cut;
    return cut;
  }

  // Lines as blocks, long ones a piece at a time: a long line never exists whole in one block.
  static void Insert(QTextCursor& cursor, const QString& text, int piece) {
    for (qsizetype start = 0; start <= text.size();) {
      qsizetype end = text.indexOf('\n', start);
      if (end < 0) end = text.size();
      qsizetype at = start;
      while (end - at > piece) {
        const qsizetype cut = Cut(QStringView(text).mid(at, end - at), piece);
        cursor.insertText(QString::fromRawData(text.constData() + at, cut));
        cursor.insertBlock(ContinuationFormat());
        at += cut;
      }
      cursor.insertText(QString::fromRawData(text.constData() + at, end - at));
      if (end == text.size()) break;
      cursor.insertBlock(QTextBlockFormat());
      start = end + 1;
    }
  }

  // Pieces grown past twice their length, between two positions, cut again; cursors elsewhere
  // in the document keep their places.
  void SplitBetween(int from, int to) {
    const int piece = PieceLength();
    QTextCursor cutter(document());
    const QTextBlock last = document()->findBlock(to);
    for (QTextBlock block = document()->findBlock(from); block.isValid();) {
      const bool final = block == last;
      const QTextBlock next = block.next();
      if (block.length() - 1 > 2 * piece) {
        const QString text = block.text();
        std::vector<qsizetype> cuts;
        for (qsizetype at = 0; text.size() - at > piece;) {
          at += Cut(QStringView(text).mid(at), piece);
          if (at < text.size()) cuts.push_back(at);
        }
        const int base = block.position();
        // From the back, so the places still to cut keep their offsets.
        for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
          cutter.setPosition(base + static_cast<int>(*it));
          cutter.insertBlock(ContinuationFormat());
        }
      }
      if (final) break;
      block = next;
    }
  }

  QString Between(int from, int to) const {
    QString out;
    const QTextDocument* doc = document();
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
      const int pos = block.position();
      if (pos > from && !Continues(block)) out.append('\n');
      const int start = std::max(from, pos) - pos;
      const int end = std::min(to, pos + block.length() - 1) - pos;
      if (end > start) out.append(QStringView(block.text()).mid(start, end - start));
    }
    return out;
  }
};

// A button's caption as shown: on one line when it fits, else broken at the space nearest the
// middle when two lines fit the button's height (as desktop buttons always wrapped long captions).
std::optional<QString> ShownCaption(const QFontMetrics& fm, const QString& caption, QSize box) {
  const int room = box.width() - 12;
  if (fm.horizontalAdvance(caption) <= room && fm.height() + 4 <= box.height()) return caption;
  if (2 * fm.lineSpacing() + 4 > box.height()) return std::nullopt;
  int best = -1;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == ' ' &&
        (best < 0 || std::abs(i - caption.size() / 2) < std::abs(best - caption.size() / 2)))
      best = i;
  }
  if (best < 0) return std::nullopt;
  QString first = caption.left(best).trimmed(), second = caption.mid(best + 1).trimmed();
  if (fm.horizontalAdvance(first) > room || fm.horizontalAdvance(second) > room)
    return std::nullopt;
  return first + '\n' + second;
}

const char* kCaptionProperty = "kitCaption";

void ShowCaption(QPushButton* b) {
  QString caption = b->property(kCaptionProperty).toString();
  b->setText(ShownCaption(b->fontMetrics(), caption, b->size()).value_or(caption));
}

bool LabelFits(const QFontMetrics& fm, const QString& caption, QSize box) {
  return fm.horizontalAdvance(caption) + 3 <= box.width() && fm.height() <= box.height();
}

// Where a frame's caption starts, and the room kept either side of it.
int FrameIndent(const QFontMetrics& fm) {
  return fm.height() / 2;
}
constexpr int kFrameCaptionPad = 2;

bool CaptionFits(const ControlSpec& c, const QFontMetrics& fm, double factor) {
  if (c.caption.empty()) return true;
  const QString caption = ToQ(c.caption);
  const QSize box(Scaled(factor, c.width), Scaled(factor, c.height));
  switch (c.kind) {
    case ControlKind::CommandButton:
      return ShownCaption(fm, caption, box).has_value();
    case ControlKind::Label:
      return LabelFits(fm, caption, box);
    case ControlKind::Frame:
      return fm.horizontalAdvance(caption) + 2 * (FrameIndent(fm) + kFrameCaptionPad) <=
             box.width();
    default:
      return true;
  }
}

bool CaptionsFit(const FormSpec& spec, const QFont& font, double factor) {
  const QFontMetrics fm(font);
  return std::all_of(spec.controls.begin(), spec.controls.end(),
                     [&](const ControlSpec& c) { return CaptionFits(c, fm, factor); });
}

// Room the window system takes around the client area (borders and title bar), allowed for
// before the window exists.
constexpr int kFrameAllowanceWidth = 16, kFrameAllowanceHeight = 48;

struct Scale {
  double factor = 1.0;
  QFont font;
  bool reducedFont = false;
};

// The smallest factor, not below the font's cell ratio, at which every caption fits.
double FittingFactor(const FormSpec& spec, const QFont& font) {
  double lo = CellRatio(font);
  if (CaptionsFit(spec, font, lo)) return lo;
  double hi = lo;
  do {
    lo = hi;
    hi *= 1.25;
  } while (!CaptionsFit(spec, font, hi) && hi < 64.0);
  for (int i = 0; i < 20; ++i) {
    const double mid = (lo + hi) / 2;
    (CaptionsFit(spec, font, mid) ? hi : lo) = mid;
  }
  return hi;
}

double LargestFactorOnScreen(const FormSpec& spec) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::numeric_limits<double>::infinity();
  const QRect room = screen->availableGeometry();
  double limit = std::numeric_limits<double>::infinity();
  if (spec.clientWidth > 0)
    limit =
        std::min(limit, (room.width() - kFrameAllowanceWidth) * kTwipsPerPixel / spec.clientWidth);
  if (spec.clientHeight > 0)
    limit = std::min(limit,
                     (room.height() - kFrameAllowanceHeight) * kTwipsPerPixel / spec.clientHeight);
  return std::max(limit, 0.1);
}

// Every form follows the desktop's font: its units grow with the font's character cell, and
// further when a caption would not fit otherwise. Only a form that would not fit the screen
// takes a smaller font, and only as much smaller as it must.
Scale ChooseScale(const FormSpec& spec) {
  Scale scale{.factor = 1.0, .font = QApplication::font()};
  scale.factor = FittingFactor(spec, scale.font);
  const double limit = LargestFactorOnScreen(spec);
  if (scale.factor <= limit) return scale;
  scale.factor = limit;
  scale.reducedFont = true;
  QFont font = scale.font;
  const bool byPoints = font.pointSizeF() > 0;
  double size = byPoints ? font.pointSizeF() : font.pixelSize();
  const double step = byPoints ? 0.5 : 1.0;
  while (size - step >= (byPoints ? 4.0 : 5.0)) {
    size -= step;
    if (byPoints) {
      font.setPointSizeF(size);
    } else {
      font.setPixelSize(static_cast<int>(size));
    }
    if (CellRatio(font) <= limit && CaptionsFit(spec, font, limit)) break;
  }
  scale.font = font;
  return scale;
}

// A command button that Enter presses as Space does; a held key presses it once.
class CommandButtonWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      if (!e->isAutoRepeat()) click();
      e->accept();
      return;
    }
    QPushButton::keyPressEvent(e);
  }
};

// A frame whose border runs through the middle of its caption, as classic frames drew it: the
// boxes laid out below the caption then sit inside the border at any font.
class FrameWidget : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const QString caption = title();
    const QRect border = rect().adjusted(0, caption.isEmpty() ? 0 : fm.height() / 2, -2, -2);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(border);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(border.translated(1, 1));
    if (caption.isEmpty()) return;
    const QRect text(FrameIndent(fm), 0, fm.horizontalAdvance(caption) + 2 * kFrameCaptionPad,
                     fm.height());
    p.fillRect(text, palette().window());
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, caption);
  }
};

QIcon IconFromSvg(std::string_view svg) {
  QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
  if (!renderer.isValid()) return {};
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    renderer.render(&p);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace

// ---------------------------------------------------------------- controls

struct Control::Impl {
  ControlKind kind;
  std::string name;
  std::string container;
  Rect twips{};
  QWidget* widget = nullptr;
  std::function<void()> onClick;
  // Text exactly as last set; valid until the user edits the box.
  std::string shadow;
  bool edited = false;
  bool settingText = false;
};

Control::Control(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Control::~Control() = default;

const std::string& Control::Name() const {
  return impl_->name;
}
ControlKind Control::Kind() const {
  return impl_->kind;
}
std::string Control::ContainerName() const {
  return impl_->container;
}

std::string Control::Caption() const {
  QWidget* w = impl_->widget;
  if (auto* b = qobject_cast<QPushButton*>(w))
    return FromQ(b->property(kCaptionProperty).toString());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQ(g->title());
  if (auto* l = qobject_cast<QLabel*>(w)) return FromQ(l->text());
  return FromQ(w->accessibleName());
}

void Control::SetCaption(std::string_view caption) {
  QWidget* w = impl_->widget;
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    b->setProperty(kCaptionProperty, ToQ(caption));
    ShowCaption(b);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(ToQ(caption));
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(ToQ(caption));
    l->repaint();
  }
}

std::string Control::AccessibleName() const {
  return FromQ(impl_->widget->accessibleName());
}

std::string Control::Text() const {
  if (!impl_->edited) return impl_->shadow;
  QWidget* w = impl_->widget;
  if (auto* e = dynamic_cast<LongTextEdit*>(w)) {
    // The raw text keeps no-break spaces and line separators that the plain text would rewrite.
    return TypedToText(FromQ(e->Lines()));
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQ(e->text());
  if (auto* c = qobject_cast<QComboBox*>(w)) return FromQ(c->currentText());
  return {};
}

void Control::SetText(std::string_view text) {
  QWidget* w = impl_->widget;
  impl_->settingText = true;
  if (auto* e = dynamic_cast<LongTextEdit*>(w)) {
    e->SetLines(ToQ(text.find('\r') == std::string_view::npos ? text : TextToDisplay(text)));
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(ToQ(text));
    e->setCursorPosition(0);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setEditText(ToQ(text));
  }
  impl_->settingText = false;
  impl_->shadow.assign(text);
  impl_->edited = false;
  // Shown at once, even while a long command keeps the event loop busy.
  w->repaint();
}

std::vector<std::string> Control::Items() const {
  std::vector<std::string> items;
  if (auto* c = qobject_cast<QComboBox*>(impl_->widget)) {
    for (int i = 0; i < c->count(); ++i) items.push_back(FromQ(c->itemText(i)));
  }
  return items;
}

int Control::SelectedIndex() const {
  if (auto* c = qobject_cast<QComboBox*>(impl_->widget)) return c->currentIndex();
  return -1;
}

void Control::Click() {
  if (auto* b = qobject_cast<QPushButton*>(impl_->widget)) b->click();
}

void Control::OnClick(std::function<void()> handler) {
  impl_->onClick = std::move(handler);
}

Rect Control::TwipsRect() const {
  return impl_->twips;
}

Rect Control::PixelRect() const {
  QRect g = impl_->widget->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

bool Control::HasFocus() const {
  QWidget* w = impl_->widget;
  return w->window()->focusWidget() == w ||
         (w->focusProxy() && w->window()->focusWidget() == w->focusProxy());
}

bool Control::IsEnabled() const {
  return impl_->widget->isEnabled();
}

// ---------------------------------------------------------------- form

class FormWindow : public QWidget {
 public:
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (onResize) RunHandler(onResize);
  }
};

struct Form::Impl {
  FormWindow window;
  std::map<std::string, std::unique_ptr<Control>, std::less<>> controls;
  std::vector<Control*> tabOrder;
  std::function<void()> onLoad;
  std::string initialFocus;
  bool fixed = false;
  bool maximize = true;
  bool loaded = false;
  bool hasIcon = false;
  double factor = 1.0;
  // The outer size last asked for, in twips and as the pixels it gave, so that a size set in
  // twips reads back exactly while the window keeps it.
  struct Asked {
    int32_t twips = -1;
    int px = -1;
  } askedWidth, askedHeight;

  int32_t Px(int32_t twips) const { return Scaled(factor, twips); }
  int32_t OuterTwips(int px, const Asked& asked) const {
    return px == asked.px ? asked.twips : Unscaled(factor, px);
  }

  Control& Find(std::string_view name) const {
    auto it = controls.find(name);
    if (it == controls.end()) throw std::out_of_range("no control named " + std::string(name));
    return *it->second;
  }

  QSize FrameExtra() const {
    QRect outer = window.frameGeometry();
    QRect inner = window.geometry();
    return {outer.width() - inner.width(), outer.height() - inner.height()};
  }
};

Form::Form(const FormSpec& spec) : impl_(std::make_unique<Impl>()) {
  FormWindow& win = impl_->window;
  win.setObjectName(ToQ(spec.name));
  win.setWindowTitle(ToQ(spec.caption));
  if (!spec.iconSvg.empty()) {
    QIcon icon = IconFromSvg(spec.iconSvg);
    impl_->hasIcon = !icon.isNull();
    win.setWindowIcon(icon);
  }
  impl_->fixed = spec.border == BorderStyle::FixedSingle;
  impl_->maximize = spec.maximizeButton && !impl_->fixed;
  Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
  if (impl_->maximize) flags |= Qt::WindowMaximizeButtonHint;
  win.setWindowFlags(flags);
  const Scale scale = ChooseScale(spec);
  impl_->factor = scale.factor;
  if (scale.reducedFont) win.setFont(scale.font);
  auto Px = [this](int32_t twips) { return impl_->Px(twips); };
  QSize client(Px(spec.clientWidth), Px(spec.clientHeight));
  if (impl_->fixed) {
    win.setFixedSize(client);
  } else {
    win.resize(client);
  }
  if (spec.startPosition) {
    // Kept on the screen whatever the factor made of the stored position.
    QPoint at(Px(spec.startPosition->x), Px(spec.startPosition->y));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect room = screen->availableGeometry();
      at.setX(std::max(room.left(),
                       std::min(at.x(), room.right() + 1 - client.width() - kFrameAllowanceWidth)));
      at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - client.height() -
                                                        kFrameAllowanceHeight)));
    }
    win.move(at);
  }

  for (const ControlSpec& c : spec.controls) {
    QWidget* parent = &win;
    if (!c.container.empty()) parent = impl_->Find(c.container).impl_->widget;
    auto impl = std::make_unique<Control::Impl>();
    impl->kind = c.kind;
    impl->name = std::string(c.name);
    impl->container = std::string(c.container);
    impl->twips = {c.left, c.top, c.width, c.height};
    Control::Impl* ci = impl.get();
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::CommandButton: {
        auto* b = new CommandButtonWidget(ToQ(c.caption), parent);
        b->setProperty(kCaptionProperty, ToQ(c.caption));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, [ci] {
          if (ci->onClick) RunHandler(ci->onClick);
        });
        w = b;
        break;
      }
      case ControlKind::TextBox: {
        auto* e = new QLineEdit(parent);
        QObject::connect(e, &QLineEdit::textChanged, [ci] {
          if (!ci->settingText) ci->edited = true;
        });
        w = e;
        break;
      }
      case ControlKind::MultiLineTextBox: {
        auto* e = new LongTextEdit(parent);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        e->setTabChangesFocus(true);
        QObject::connect(e, &QPlainTextEdit::textChanged, [ci] {
          if (!ci->settingText) ci->edited = true;
        });
        w = e;
        break;
      }
      case ControlKind::Frame:
        w = new FrameWidget(ToQ(c.caption), parent);
        break;
      case ControlKind::Label: {
        auto* l = new QLabel(ToQ(c.caption), parent);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
        break;
      }
      case ControlKind::Line:
        w = new LineWidget(parent, QPoint(Px(c.left), Px(c.top)), QPoint(Px(c.width), Px(c.height)),
                           RoleOf(c.color));
        break;
      case ControlKind::ComboBox: {
        auto* cb = new QComboBox(parent);
        cb->setEditable(true);
        cb->setInsertPolicy(QComboBox::NoInsert);
        for (std::string_view item : c.items) cb->addItem(ToQ(item));
        cb->setCurrentIndex(-1);
        cb->setEditText(QString());
        QObject::connect(cb, &QComboBox::currentTextChanged, [ci] {
          if (!ci->settingText) ci->edited = true;
        });
        w = cb;
        break;
      }
    }
    w->setObjectName(ToQ(c.name));
    if (c.kind != ControlKind::Line)
      w->setGeometry(Px(c.left), Px(c.top), Px(c.width), Px(c.height));
    if (!c.accessibleName.empty()) {
      w->setAccessibleName(ToQ(c.accessibleName));
    } else if (!c.caption.empty()) {
      w->setAccessibleName(ToQ(c.caption));
    }
    ci->widget = w;
    auto control = std::unique_ptr<Control>(new Control(std::move(impl)));
    if (c.kind == ControlKind::TextBox || c.kind == ControlKind::MultiLineTextBox) {
      if (!c.caption.empty()) control->SetText(c.caption);
    }
    impl_->controls.emplace(std::string(c.name), std::move(control));
  }

  // Tab order: focusable controls by their tab index.
  std::vector<std::pair<int, Control*>> order;
  for (const ControlSpec& c : spec.controls) {
    Control& ctl = impl_->Find(c.name);
    bool focusable = c.kind == ControlKind::CommandButton || c.kind == ControlKind::TextBox ||
                     c.kind == ControlKind::MultiLineTextBox || c.kind == ControlKind::ComboBox;
    if (!focusable) {
      ctl.impl_->widget->setFocusPolicy(Qt::NoFocus);
      continue;
    }
    ctl.impl_->widget->setFocusPolicy(Qt::StrongFocus);
    order.emplace_back(c.tabIndex < 0 ? INT_MAX : c.tabIndex, &ctl);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [index, ctl] : order) impl_->tabOrder.push_back(ctl);
  for (size_t i = 1; i < impl_->tabOrder.size(); ++i) {
    QWidget::setTabOrder(impl_->tabOrder[i - 1]->impl_->widget, impl_->tabOrder[i]->impl_->widget);
  }
  for (QPushButton* b : win.findChildren<QPushButton*>()) ShowCaption(b);
  impl_->initialFocus = std::string(spec.initialFocus);
  if (impl_->initialFocus.empty() && !impl_->tabOrder.empty()) {
    impl_->initialFocus = impl_->tabOrder.front()->Name();
  }
}

Form::~Form() = default;

Control& Form::operator[](std::string_view name) {
  return impl_->Find(name);
}
const Control& Form::operator[](std::string_view name) const {
  return impl_->Find(name);
}
bool Form::Has(std::string_view name) const {
  return impl_->controls.contains(name);
}

void Form::OnLoad(std::function<void()> handler) {
  impl_->onLoad = std::move(handler);
}
void Form::OnResize(std::function<void()> handler) {
  impl_->window.onResize = std::move(handler);
}

void Form::Show() {
  if (!impl_->loaded) {
    impl_->loaded = true;
    if (impl_->onLoad) RunHandler(impl_->onLoad);
  }
  impl_->window.show();
  impl_->window.activateWindow();
  if (!impl_->initialFocus.empty()) impl_->Find(impl_->initialFocus).impl_->widget->setFocus();
}

void Form::Close() {
  impl_->window.close();
}
bool Form::IsVisible() const {
  return impl_->window.isVisible();
}
std::string Form::Caption() const {
  return FromQ(impl_->window.windowTitle());
}
bool Form::HasIcon() const {
  return impl_->hasIcon;
}
bool Form::IsFixedSize() const {
  const QWidget& w = impl_->window;
  return w.minimumSize() == w.maximumSize();
}
bool Form::HasMaximizeButton() const {
  return impl_->window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

int32_t Form::Width() const {
  return impl_->OuterTwips(impl_->window.frameGeometry().width(), impl_->askedWidth);
}
int32_t Form::Height() const {
  return impl_->OuterTwips(impl_->window.frameGeometry().height(), impl_->askedHeight);
}
void Form::SetWidth(int32_t twips) {
  Resize(twips, Height());
}
void Form::SetHeight(int32_t twips) {
  Resize(Width(), twips);
}

void Form::Resize(int32_t widthTwips, int32_t heightTwips) {
  const QSize extra = impl_->FrameExtra();
  const int width = std::max(1, impl_->Px(widthTwips) - extra.width());
  const int height = std::max(1, impl_->Px(heightTwips) - extra.height());
  impl_->askedWidth = {widthTwips, width + extra.width()};
  impl_->askedHeight = {heightTwips, height + extra.height()};
  impl_->window.resize(width, height);
}

Rect Form::ClientPixelRect() const {
  QRect g = impl_->window.geometry();
  return {0, 0, g.width(), g.height()};
}

int32_t Form::TwipsToPixels(int32_t twips) const {
  return impl_->Px(twips);
}

std::vector<std::string> Form::TabOrder() const {
  std::vector<std::string> names;
  if (impl_->tabOrder.empty()) return names;
  std::map<const QWidget*, const Control*> byWidget;
  for (const auto& [name, ctl] : impl_->controls) byWidget[ctl->impl_->widget] = ctl.get();
  const QWidget* first = impl_->tabOrder.front()->impl_->widget;
  const QWidget* w = first;
  do {
    auto it = byWidget.find(w);
    if (it != byWidget.end() && (w->focusPolicy() & Qt::TabFocus))
      names.push_back(it->second->Name());
    w = w->nextInFocusChain();
  } while (w && w != first && names.size() <= impl_->controls.size());
  return names;
}

std::string Form::FocusedControl() const {
  // The focus may sit in a child of a control (a combo box's edit field): walk up to it.
  for (QWidget* w = impl_->window.focusWidget(); w && w != &impl_->window; w = w->parentWidget()) {
    for (const auto& [name, ctl] : impl_->controls) {
      if (ctl->impl_->widget == w) return name;
    }
  }
  return {};
}

bool Form::SaveScreenshot(const std::string& path) const {
  return impl_->window.grab().save(QString::fromStdString(path), "PNG");
}

// ---------------------------------------------------------------- application and services

struct Application::Impl {
  std::unique_ptr<QApplication> app;
};

Application::Application(int& argc, char** argv, std::string_view programName)
    : impl_(std::make_unique<Impl>()) {
  g_programName = std::string(programName);
  // Without a display the platform layer ends the process with a long hint about reinstalling;
  // say what is wrong in one line and exit 1 instead.
  static bool starting = true;
  starting = true;
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg && starting) {
      std::fprintf(stderr, "%s: cannot open a window: no display could be reached (%s)\n",
                   g_programName.c_str(),
                   qgetenv("DISPLAY").isEmpty() && qgetenv("WAYLAND_DISPLAY").isEmpty()
                       ? "DISPLAY and WAYLAND_DISPLAY are not set"
                       : "check DISPLAY or WAYLAND_DISPLAY");
      std::fflush(stderr);
      ::_exit(1);
    }
    // Held back so that a failed start says one line; shown once the start has gone well.
    g_startMessages += message.toLocal8Bit().toStdString() + "\n";
  });
  impl_->app = std::make_unique<QApplication>(argc, argv);
  starting = false;
  qInstallMessageHandler(nullptr);
  std::fputs(g_startMessages.c_str(), stderr);
  g_startMessages.clear();
  QCoreApplication::setApplicationName(ToQ(programName));
  // Offscreen there is no desktop to take a font from: pictures at a large font say which.
  if (const char* size = std::getenv("KIT_SCREENSHOT_FONT_SIZE");
      size && QGuiApplication::platformName() == QLatin1String("offscreen")) {
    const double points = std::atof(size);
    if (points > 0) {
      QFont font = QApplication::font();
      font.setPointSizeF(points);
      QApplication::setFont(font);
    }
  }
}

Application::~Application() = default;

int Application::Run(Form& form) {
  form.Show();
  // A picture of the window as it opens, instead of a session: how the README's are made.
  if (const char* shot = std::getenv("KIT_SCREENSHOT"); shot && *shot) {
    QApplication::processEvents();
    if (form.SaveScreenshot(shot)) return 0;
    std::fprintf(stderr, "%s: cannot write %s\n", g_programName.c_str(), shot);
    return 1;
  }
  return QApplication::exec();
}

namespace {
void ShowHandlerFailure(std::string_view text) {
  try {
    MsgBox(text, MsgIcon::Critical);
  } catch (...) {
    // Not even a box could be had: the window goes on regardless.
  }
}
}  // namespace

void MsgBox(std::string_view text, MsgIcon icon, std::optional<std::string_view> title) {
  std::string caption = title ? std::string(*title) : g_programName;
  if (g_seam) {
    TestSeam::Box box{std::string(text), caption, icon};
    g_seam->boxes_.push_back(box);
    if (g_seam->hook_) g_seam->hook_(box);
    return;
  }
  QMessageBox::Icon qicon = QMessageBox::NoIcon;
  switch (icon) {
    case MsgIcon::Information:
      qicon = QMessageBox::Information;
      break;
    case MsgIcon::Exclamation:
      qicon = QMessageBox::Warning;
      break;
    case MsgIcon::Critical:
      qicon = QMessageBox::Critical;
      break;
    case MsgIcon::None:
      break;
  }
  QMessageBox box(qicon, ToQ(caption), ToQ(text), QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  // The desktop's font, even over a window that had to take a smaller one.
  box.setFont(QApplication::font());
  box.exec();
}

void Beep() {
  if (g_seam) {
    ++g_seam->beeps_;
    return;
  }
  QApplication::beep();
}

std::string ProgramFolder() {
  std::string exe(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0) return "/";
  exe.resize(static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return exe.substr(0, slash);
}

void EndProgram() {
  if (g_seam) {
    g_seam->ended_ = true;
    QApplication::closeAllWindows();
    return;
  }
  QApplication::closeAllWindows();
  QCoreApplication::exit(0);
}

TestSeam::TestSeam() {
  assert(g_seam == nullptr);
  g_seam = this;
}
TestSeam::~TestSeam() {
  g_seam = nullptr;
}
void TestSeam::Clear() {
  boxes_.clear();
  beeps_ = 0;
  ended_ = false;
}

}  // namespace tk

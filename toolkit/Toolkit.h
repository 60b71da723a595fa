// The window toolkit: one window per program, standard controls laid out in twips, modal
// message boxes and the beep. Nothing of the underlying widget library shows here, so the
// programs' forms read as plain tables and handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

enum class BorderStyle { FixedSingle, Sizable };

enum class ControlKind {
  CommandButton,
  TextBox,           // single line
  MultiLineTextBox,  // vertical scroll bar, long lines wrap
  Frame,
  Label,
  Line,
  ComboBox,  // editable field, fixed unsorted list
};

// System colour roles a line may be drawn in.
enum class SystemColor { Default, WindowText, ToolTipText, ButtonShadow, ButtonHighlight };

enum class MsgIcon { None, Information, Exclamation, Critical };

// One control of a form. Positions and sizes are twips relative to the container (the client
// area, or the frame named in `container`). For a Line, (left, top) and (width, height) are the
// two end points instead.
struct ControlSpec {
  ControlKind kind;
  std::string_view name;     // "Command1", "TextA", "Text4(2)"
  std::string_view caption;  // button, frame, label caption; a text box's initial text
  int32_t left, top, width, height;
  int tabIndex = -1;  // place in the Tab order; -1 for controls that take no focus
  std::string_view container = {};
  std::string_view accessibleName = {};  // for text boxes: the caption or label naming them
  SystemColor color = SystemColor::Default;
  std::span<const std::string_view> items = {};  // combo box list, in order
};

struct Point {
  int32_t x, y;
};

struct FormSpec {
  std::string_view name = "Form1";
  std::string_view caption;
  std::string_view iconSvg;  // SVG document text
  BorderStyle border = BorderStyle::Sizable;
  bool maximizeButton = true;
  int32_t clientWidth = 0, clientHeight = 0;
  std::optional<Point> startPosition;  // twips on the screen; nullopt: the system's default
  std::span<const ControlSpec> controls;
  std::string_view initialFocus = {};
};

struct Rect {
  int32_t left, top, width, height;
  bool operator==(const Rect&) const = default;
};

class Form;

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  const std::string& Name() const;
  ControlKind Kind() const;

  // Caption of a button, frame or label; the accessible name of other controls.
  std::string Caption() const;
  void SetCaption(std::string_view caption);
  std::string AccessibleName() const;

  // Text of a text box or of a combo box's edit field. Text set by SetText reads back byte for
  // byte; a line break the user types reads back as CR LF.
  std::string Text() const;
  void SetText(std::string_view text);

  // Combo box list.
  std::vector<std::string> Items() const;
  int SelectedIndex() const;

  // Runs the Click handler as a user's click would (buttons only).
  void Click();
  void OnClick(std::function<void()> handler);

  // Geometry as the layout gives it, in twips, and as laid out, in pixels, both relative to the
  // container (a line's: its two end points in twips, the box they span in pixels); and whether
  // it has the focus.
  Rect TwipsRect() const;
  Rect PixelRect() const;
  bool HasFocus() const;
  bool IsEnabled() const;
  std::string ContainerName() const;

  struct Impl;

 private:
  friend class Form;
  explicit Control(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class Form {
 public:
  explicit Form(const FormSpec& spec);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  ~Form();

  Control& operator[](std::string_view name);
  const Control& operator[](std::string_view name) const;
  bool Has(std::string_view name) const;

  // Load runs once, just before the window is first shown; Resize after every size change.
  void OnLoad(std::function<void()> handler);
  void OnResize(std::function<void()> handler);

  // Shows the window (running Load first) and gives the initial focus.
  void Show();
  void Close();
  bool IsVisible() const;

  std::string Caption() const;
  bool HasIcon() const;
  bool IsFixedSize() const;
  bool HasMaximizeButton() const;

  // Outer size of the window (frame included), in twips.
  int32_t Width() const;
  int32_t Height() const;
  void SetWidth(int32_t twips);
  void SetHeight(int32_t twips);
  void Resize(int32_t widthTwips, int32_t heightTwips);

  // Client area in pixels, and the conversion the layout uses: 15 twips to the pixel times the
  // form's factor, which follows the desktop font's character cell (against the 6 x 13 cell the
  // layouts were drawn for), grows further where a caption would not fit and is capped by the
  // screen. The form's font is the desktop's unless that cap made it take a smaller one.
  Rect ClientPixelRect() const;
  int32_t TwipsToPixels(int32_t twips) const;

  // Names of the focusable controls in Tab order, following the real focus chain.
  std::vector<std::string> TabOrder() const;
  std::string FocusedControl() const;

  // Renders the window as it looks now into a PNG file; false when it could not be written.
  bool SaveScreenshot(const std::string& path) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The program: owns the platform's application object. Create it first, then the form.
// With KIT_SCREENSHOT=FILE.png in the environment, Run saves the window as it opens into that file
// and returns at once; on the offscreen platform KIT_SCREENSHOT_FONT_SIZE=POINTS stands for the
// desktop's font size.
class Application {
 public:
  Application(int& argc, char** argv, std::string_view programName);
  ~Application();
  // Shows the form and runs until its window closes; returns the exit status.
  int Run(Form& form);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Modal box with one OK button; an untitled box bears the program's name.
void MsgBox(std::string_view text, MsgIcon icon = MsgIcon::None,
            std::optional<std::string_view> title = std::nullopt);
void Beep();
// The executable's folder, without a trailing separator except at the root.
std::string ProgramFolder();
// Closes every window and ends the program.
void EndProgram();

// While a test holds one, message boxes are recorded instead of shown, beeps are counted and
// EndProgram only closes the windows.
class TestSeam {
 public:
  struct Box {
    std::string text;
    std::string title;
    MsgIcon icon;
    bool operator==(const Box&) const = default;
  };
  TestSeam();
  ~TestSeam();
  TestSeam(const TestSeam&) = delete;
  TestSeam& operator=(const TestSeam&) = delete;

  const std::vector<Box>& Boxes() const { return boxes_; }
  int Beeps() const { return beeps_; }
  bool Ended() const { return ended_; }
  void Clear();
  // Called for each box while it is "shown" (lets a test look at the window at that moment).
  void OnBox(std::function<void(const Box&)> hook) { hook_ = std::move(hook); }

 private:
  friend void MsgBox(std::string_view, MsgIcon, std::optional<std::string_view>);
  friend void Beep();
  friend void EndProgram();
  std::vector<Box> boxes_;
  int beeps_ = 0;
  bool ended_ = false;
  std::function<void(const Box&)> hook_;
};

}  // namespace tk

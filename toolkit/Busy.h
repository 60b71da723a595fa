// Long work under a live window. The work runs on a worker thread while this thread keeps the
// windows painted, shows the wait cursor and swallows the user's input to them (clicks, keys,
// edits), as a modal box would; Esc asks the work to stop, and a close request asks it to stop
// and closes the window once it has.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

namespace tk {

class Form;

struct BusyEnd {
  bool stopAsked = false;   // Esc or a close request came while the work ran
  bool closeAsked = false;  // a window was asked to close: it has been closed since
};

// Runs work on the worker thread and returns once it has returned, rethrowing what it threw.
// Work that ends within a few milliseconds never shows the busy state. onStop runs on this
// thread, once, at the first Esc or close request; the work is then expected to end soon. The
// work must not touch the windows: only this thread does. One piece of work at a time.
BusyEnd RunBusy(const std::function<void()>& work, const std::function<void()>& onStop);

// True while RunBusy waits for its work.
bool IsBusy();

// How long the work may go on after a close request before the program ends without it; zero
// (the default) waits for it however long. For programs whose work holds nothing to save.
void SetCloseDeadline(std::chrono::milliseconds deadline);

// --- For tests: a user at a shown form, through its window as the platform delivers input.

// Runs action on this thread from the event loop, after the given time.
void After(int milliseconds, std::function<void()> action);
// Runs the application's event loop as the program does, until the last window closes.
int RunEventLoop();
void PressEscape(Form& form);
// A press and release of the left button in the middle of the control.
void ClickWithMouse(Form& form, std::string_view control);
// Key presses of each character of text, to the control (which is given the focus first).
void TypeInto(Form& form, std::string_view control, std::string_view text);
// The close request of the window's title bar.
void RequestClose(Form& form);

}  // namespace tk

/*
 * Runs one piece of work at a time on a lasting worker thread while the calling thread keeps its
 * event loop turning. RunBusy hands over the work and blocks for a short grace; only if that runs
 * out does it install an application-wide event filter, show the wait cursor and poll for the end
 * from a timer. The worker's mutex guards what both threads share; the filter and the windows
 * belong to the calling thread. Afterwards the filter goes first, then the windows asked to close
 * are closed, and last the work's exception is rethrown.
 */
#include "toolkit/Busy.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "toolkit/Toolkit.h"

namespace tk {
namespace {

// Work shorter than this never shows the busy state: the window would only flicker.
constexpr auto kGrace = std::chrono::milliseconds(30);
// How often the event loop looks whether the work has ended.
constexpr int kPollMs = 5;

// One thread for all the work, kept for the program's life: what the work caches per thread
// (the arithmetic's tables) then survives from one command to the next.
class Worker {
 public:
  // A job already handed over is still finished, because Loop leaves only when job_ is null; the
  // join waits for it.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Keeps only a pointer to work, so the caller must keep the function alive until the job is
  // done; RunBusy does so by not returning earlier. The thread starts at the first call and blocks
  // on the mutex until this call releases it.
  void Start(const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    job_ = &work;
    done_ = false;
    error_ = nullptr;
    wake_.notify_all();
  }

  bool WaitFor(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, time, [this] { return done_; });
  }

  bool Done() {
    std::lock_guard lock(mutex_);
    return done_;
  }

  std::exception_ptr Error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return job_ != nullptr || quit_; });
      if (job_ == nullptr) return;
      const std::function<void()>* job = job_;
      // Unlocked while the job runs, so Done and WaitFor can look meanwhile. An exception is
      // carried over as a pointer, because one leaving the thread function would end the program.
      lock.unlock();
      std::exception_ptr error;
      try {
        (*job)();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      // Result and flag change under one lock, so whoever sees done_ true also finds the matching
      // error_.
      job_ = nullptr;
      error_ = error;
      done_ = true;
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* job_ = nullptr;
  bool done_ = true;
  bool quit_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
}

bool g_busy = false;
std::chrono::milliseconds g_closeDeadline{0};

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
      return true;
    default:
      return false;
  }
}

// While the work runs: input to any window is dropped, Esc and close requests become stop
// requests, and the windows asked to close are noted for afterwards.
class Swallower : public QObject {
 public:
  explicit Swallower(const std::function<void()>& onStop) : onStop_(onStop) {}

  // The flag is set before the callback, so a second Esc, or a close request after an Esc, does
  // not call onStop again.
  void AskStop() {
    if (stopAsked_) return;
    stopAsked_ = true;
    if (onStop_) onStop_();
  }

  bool stopAsked() const { return stopAsked_; }
  const std::vector<QPointer<QWidget>>& closing() const { return closing_; }
  std::chrono::steady_clock::time_point closeAskedAt() const { return closeAskedAt_; }

 protected:
  // Returning true keeps the event from its receiver. Paint and timer events get false and pass
  // through, which keeps the windows alive.
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!receiver->isWidgetType() && !receiver->isWindowType()) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
      auto* widget = qobject_cast<QWidget*>(receiver);
      // A window system's close reaches the window object first, then the widget: refuse it
      // there, once.
      if (widget == nullptr || !widget->isWindow()) return false;
      event->ignore();
      // The deadline counts from the first close request; later ones, even for other windows, do
      // not extend it.
      if (closing_.empty()) closeAskedAt_ = std::chrono::steady_clock::now();
      if (std::find(closing_.begin(), closing_.end(), widget) == closing_.end())
        closing_.emplace_back(widget);
      AskStop();
      return true;
    }
    if (!IsUserInput(type)) return false;
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      AskStop();
    }
    return true;
  }

 private:
  const std::function<void()>& onStop_;
  bool stopAsked_ = false;
  std::vector<QPointer<QWidget>> closing_;
  std::chrono::steady_clock::time_point closeAskedAt_{};
};

// Matches by title: the first visible window wins, and a hidden one is used only when no visible
// one matches.
QWidget* WindowOf(Form& form) {
  const std::string caption = form.Caption();
  QWidget* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle().toStdString() != caption) continue;
    if (w->isVisible()) return w;
    if (found == nullptr) found = w;
  }
  if (found == nullptr) throw std::logic_error("no window for the form " + caption);
  return found;
}

QWidget* ControlWidget(Form& form, std::string_view control) {
  auto* w = WindowOf(form)->findChild<QWidget*>(
      QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size())));
  if (w == nullptr) throw std::logic_error("no control " + std::string(control));
  return w;
}

// Input goes to the window object, as the platform hands it over; the widgets get it from there.
QObject* InputTarget(QWidget* window) {
  if (QWindow* handle = window->windowHandle()) return handle;
  return window;
}

void SendKey(QWidget* window, int key, const QString& text) {
  QObject* target = InputTarget(window);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
}

}  // namespace

BusyEnd RunBusy(const std::function<void()>& work, const std::function<void()>& onStop) {
  // Event handlers run inside the loop below and could call this again; a second Start would
  // overwrite the state of the running job.
  if (g_busy) throw std::logic_error("RunBusy: work is already running");
  Worker& worker = TheWorker();
  worker.Start(work);
  BusyEnd end;
  // This thread handles no events during the grace. Work of 10 ms returns with both flags of end
  // false; work of 50 ms goes on to the busy state.
  if (!worker.WaitFor(kGrace)) {
    g_busy = true;
    Swallower swallower(onStop);
    qApp->installEventFilter(&swallower);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (worker.Done()) {
        loop.quit();
        return;
      }
      // With a deadline of 200 ms, the first tick more than 200 ms after the first close request
      // ends the process. _Exit runs no destructors, so the worker's join cannot hold it back.
      if (g_closeDeadline.count() > 0 && !swallower.closing().empty() &&
          std::chrono::steady_clock::now() - swallower.closeAskedAt() > g_closeDeadline) {
        // The work did not stop in time, and the user wants the program gone.
        std::_Exit(0);
      }
    });
    poll.start();
    while (!worker.Done()) {
      loop.exec();
      // Back without the work done: the application is ending under us. Stop the work, and
      // wait for it without the loop.
      if (!worker.Done()) {
        swallower.AskStop();
        // The short wait keeps this from spinning when exec returns at once.
        worker.WaitFor(std::chrono::milliseconds(kPollMs));
      }
    }
    poll.stop();
    QApplication::restoreOverrideCursor();
    // The filter must be gone before close() below, or it would refuse those closes again. g_busy
    // is cleared first too, so a close handler may run new work.
    qApp->removeEventFilter(&swallower);
    g_busy = false;
    end.stopAsked = swallower.stopAsked();
    for (const QPointer<QWidget>& w : swallower.closing()) {
      if (w) {
        end.closeAsked = true;
        w->close();
      }
    }
  }
  if (std::exception_ptr error = worker.Error()) std::rethrow_exception(error);
  return end;
}

bool IsBusy() {
  return g_busy;
}

void SetCloseDeadline(std::chrono::milliseconds deadline) {
  g_closeDeadline = deadline;
}

void After(int milliseconds, std::function<void()> action) {
  QTimer::singleShot(milliseconds, qApp, std::move(action));
}

int RunEventLoop() {
  return QApplication::exec();
}

void PressEscape(Form& form) {
  SendKey(WindowOf(form), Qt::Key_Escape, QString());
}

void ClickWithMouse(Form& form, std::string_view control) {
  QWidget* w = ControlWidget(form, control);
  const QPointF local = QRectF(w->rect()).center();
  const QPointF global = w->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // Sent to the control itself, not the window; sendEvent still passes the application's filters,
  // so a running RunBusy drops it.
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
}

void TypeInto(Form& form, std::string_view control, std::string_view text) {
  QWidget* w = ControlWidget(form, control);
  w->setFocus();
  for (QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
    // Qt's codes for digits and Latin capitals equal their character codes: '3' gives Key_0 + 3,
    // and 'a' becomes 'A', which is Key_A.
    const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
    // Keys go to the window, which passes them to the focused widget, hence setFocus above.
    SendKey(w->window(), key, QString(c));
  }
}

void RequestClose(Form& form) {
  QWidget* window = WindowOf(form);
  if (QWindow* handle = window->windowHandle()) {
    handle->close();
  } else {
    window->close();
  }
}

}  // namespace tk

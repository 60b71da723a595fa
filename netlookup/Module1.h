// Start-up and clean-up that bracket every network command of the two lookup windows.
#pragma once

namespace netlookup {

// True when the sockets layer started (version 1.1). Shows nothing.
bool SocketsStartup();
// Cleans up one start-up; warns the user when that fails.
void SocketsCleanup();

// One network command's hold on the sockets layer: starts it on construction and cleans up on
// every way out of the scope, but only after a start-up that succeeded. A failed start-up
// makes no other sockets call; the caller tests the guard and shows its own message.
//
// The clean-up runs when the guard goes, so it follows whatever the scope did last: messages
// shown before a `return`, and the return value built from the lookup's results.
class SocketsSession {
 public:
  SocketsSession() : started_(SocketsStartup()) {}
  ~SocketsSession() {
    if (started_) SocketsCleanup();
  }
  SocketsSession(const SocketsSession&) = delete;
  SocketsSession& operator=(const SocketsSession&) = delete;

  bool Started() const { return started_; }
  explicit operator bool() const { return started_; }

 private:
  const bool started_;
};

}  // namespace netlookup

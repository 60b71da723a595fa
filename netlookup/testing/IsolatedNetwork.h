// Tests that must not reach any other machine run inside a fresh network namespace: only a
// loopback interface, so every DNS query fails locally and the echo settings can be changed
// without touching the host. The calling thread goes back to its own namespace on destruction.
#pragma once

#include <string>

namespace netlookup::testing {

struct IsolationOptions {
  bool loopbackUp = true;
  bool ignoreEchoRequests = false;  // the kernel answers no echo request
  bool allowPingSockets = false;    // unprivileged ICMP echo sockets for every group
  bool withoutRawSockets = false;   // this thread may not open raw sockets meanwhile
};

// Whether this thread's namespace has its loopback interface up (a sandbox may not).
bool LoopbackIsUp();

class IsolatedNetwork {
 public:
  explicit IsolatedNetwork(IsolationOptions options = {});
  ~IsolatedNetwork();
  IsolatedNetwork(const IsolatedNetwork&) = delete;
  IsolatedNetwork& operator=(const IsolatedNetwork&) = delete;

  // Empty when the namespace is ready; otherwise why not (for a skip message).
  const std::string& Failure() const { return failure_; }

 private:
  int home_ = -1;
  bool entered_ = false;
  bool rawDropped_ = false;
  std::string failure_;
};

}  // namespace netlookup::testing

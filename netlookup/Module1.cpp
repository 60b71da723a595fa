/*
 * Wraps the sockets layer's start-up and clean-up: a failed start-up is only returned, a failed
 * clean-up is shown.
 */
#include "netlookup/Module1.h"

#include "netlookup/wsock/Winsock.h"
#include "toolkit/Toolkit.h"

namespace netlookup {

bool SocketsStartup() {
  wsock::WSAData data{};
  return wsock::WSAStartup(0x0101, &data) == 0;
}

void SocketsCleanup() {
  if (wsock::WSACleanup() != 0) {
    tk::MsgBox("Windows Sockets error occurred in Cleanup.", tk::MsgIcon::Exclamation);
  }
}

}  // namespace netlookup

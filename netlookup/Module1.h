// Start-up and clean-up that bracket every network command of the two lookup windows.
#pragma once

namespace netlookup {

// True when the sockets layer started (version 1.1). Shows nothing.
bool SocketsStartup();
// Cleans up one start-up; warns the user when that fails.
void SocketsCleanup();

}  // namespace netlookup

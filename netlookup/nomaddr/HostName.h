// The reverse lookup behind the nomaddr window.
#pragma once

#include <string>
#include <string_view>

namespace nomaddr {

// The host name for a dotted IPv4 address, or the empty text after any failure (the user has
// been told why, except when the system's record carries an empty name).
std::string HostNameFromAddress(std::string_view address);

}  // namespace nomaddr

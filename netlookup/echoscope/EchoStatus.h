// The one-line text the echo window shows for an echo request's status.
#pragma once

#include <cstdint>
#include <string>

namespace echoscope {

// "<code>   [ <text> ]"; codes without an entry read "unknown  msg returned".
std::string EchoStatusText(int32_t status);

}  // namespace echoscope

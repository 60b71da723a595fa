#pragma once

#include <cstdint>
#include <string_view>

namespace lopfront {

// The count argument as a base-10 signed 32-bit number: leading white space, one optional
// sign, then digits up to the first non-digit. No digits give 0; values beyond the 32-bit
// range are clamped to its ends.
std::int32_t parse_count(std::string_view text);

}  // namespace lopfront

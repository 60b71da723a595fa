#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lopfront {

// The count argument as a base-10 signed 32-bit number: leading white space, one optional
// sign, then digits up to the first non-digit. No digits give 0. A value beyond the 32-bit
// range gives nothing: clamping it would chop a file of 2 GiB or more by the wrong amount.
std::optional<std::int32_t> parse_count(std::string_view text);

}  // namespace lopfront

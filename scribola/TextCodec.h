// Files hold bytes in the system's encoding (UTF-8 here), but a box keeps only what its widget
// can show: bytes that are not valid UTF-8 would turn into replacement characters as soon as the
// user edits. So each such byte travels through the box as a private-use character of its own
// and comes back as the same byte on the way out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scribola {

// Bytes of a file or path as a box text: every byte that is not part of a valid UTF-8 sequence
// becomes U+F700 + byte. Valid text comes through unchanged.
std::string BoxFromBytes(std::string_view bytes);
// The inverse: U+F780..U+F7FF become their bytes again; everything else is copied.
std::string BytesFromBox(std::string_view text);

// Characters of a text: one per valid UTF-8 sequence and one per stray byte.
int64_t CountCharacters(std::string_view text);

}  // namespace scribola

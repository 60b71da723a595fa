// The editor's files: plain text, CR LF between lines, read and written whole within one click.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace scribola {

// The name typed in the window, a dot and the extension; nothing trimmed or checked.
std::string FullFileName(std::string_view name, std::string_view extension);

// The text that opening a file with these bytes shows: each line followed by CR LF. A line ends
// at CR or CR LF; a LF on its own stays inside its line.
std::string TextFromFileBytes(std::string_view bytes);

// The bytes saving a text writes: the text and one CR LF.
std::string FileBytesFromText(std::string_view text);

// Whether a normal file of that name exists: folders, devices and the like do not count, nor
// hidden files (their names start with a dot). Not finding one is not an error; failing to look
// (a name too long, a folder that may not be searched) is.
bool FindNormalFile(const std::string& path, std::error_code& error);

std::error_code ReadWholeFile(const std::string& path, std::string& bytes);
// Creates the file or empties an existing one, then writes; any failure on the way is reported,
// the close included.
std::error_code WriteWholeFile(const std::string& path, std::string_view bytes);
std::error_code DeleteFileByName(const std::string& path);

}  // namespace scribola

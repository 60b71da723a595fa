// The editor's files: plain text, read and written whole within one click. Line breaks stay in
// the form the file has them (CR LF, LF or CR), so opening and saving changes no byte.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace scribola {

// The name typed in the window, a dot and the extension; nothing trimmed or checked.
std::string FullFileName(std::string_view name, std::string_view extension);

// A file name split the way the window holds it, around the last dot of its last component: the
// name box gets what comes before, the extension box what comes after. A name without such a dot
// goes whole into the name box (the window then looks for it with a dot at the end).
struct NameParts {
  std::string name, extension;
};
NameParts SplitFileName(std::string_view path);

// The folder the name box starts with: the program's, or the current folder when the user may
// not write in the program's (an installed program).
std::string NameBoxStart(const std::string& programFolder);

// The form of the text's first line break: CR LF, LF or CR; CR LF when it has none.
std::string_view FirstLineBreak(std::string_view text);

// The text with a line break after a last line that has none, in the form of its first break;
// an empty text stays empty. Opening shows a file this way and saving writes a text this way.
std::string WithFinalLineBreak(std::string_view text);

// The box reads every line break back as CR LF once the user has edited it: here each CR LF
// takes `form` instead.
std::string WithLineBreaks(std::string_view text, std::string_view form);

// Whether a normal file of that name exists: folders, devices and the like do not count, nor
// hidden files (their names start with a dot). Not finding one is not an error; failing to look
// (a name too long, a folder that may not be searched) is.
bool FindNormalFile(const std::string& path, std::error_code& error);

// Room for the whole file is taken at once: one larger than memory throws std::bad_alloc before
// anything is read.
std::error_code ReadWholeFile(const std::string& path, std::string& bytes);

// Puts `bytes` in the file so that a failure on the way (a full disk, a write error) leaves the
// previous content whole. An existing regular file keeps its mode, owner, extended attributes
// (ACLs among them) and its hard links; a symbolic link stays a link and its target gets the
// text. Usually the text goes to a temporary file beside the old one, flushed, then renamed over
// it. Where a rename would lose something (other hard links, an owner or attribute the copy
// cannot be given, a folder that may not be written, no room for two copies) the file is
// rewritten in place, after the room for the new text has been reserved. Devices and pipes are
// simply written.
std::error_code WriteWholeFile(const std::string& path, std::string_view bytes);

std::error_code DeleteFileByName(const std::string& path);

}  // namespace scribola

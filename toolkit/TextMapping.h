// How box texts map to what an editor widget holds: the widget knows only one kind of line
// break, while callers see CR LF for the breaks a user types.
#pragma once

#include <string>
#include <string_view>

namespace tk {

// CR LF, lone CR and lone LF each become one displayed line break ("\n").
std::string TextToDisplay(std::string_view text);
// Every displayed line break ("\n") reads back as CR LF.
std::string TypedToText(std::string_view display);

}  // namespace tk

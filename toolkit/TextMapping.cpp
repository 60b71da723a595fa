/*
 * Converts line breaks both ways by copying the runs between them; text passed through both ends
 * up with CR LF only.
 */
#include "toolkit/TextMapping.h"

namespace tk {

std::string TextToDisplay(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Copied a run at a time between carriage returns: texts of millions of characters.
  for (size_t at = 0; at < text.size();) {
    const size_t cr = text.find('\r', at);
    out.append(text.substr(at, cr == std::string_view::npos ? cr : cr - at));
    if (cr == std::string_view::npos) break;
    out.push_back('\n');
    at = cr + 1;
    // Takes the LF of a CR LF pair along: "a\r\r\nb" gives two breaks, not three.
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return out;
}

std::string TypedToText(std::string_view display) {
  std::string out;
  // Room for one added CR per 16 characters; with shorter lines the string grows.
  out.reserve(display.size() + display.size() / 16);
  for (size_t at = 0; at < display.size();) {
    const size_t lf = display.find('\n', at);
    out.append(display.substr(at, lf == std::string_view::npos ? lf : lf - at));
    if (lf == std::string_view::npos) break;
    out.append("\r\n");
    at = lf + 1;
  }
  return out;
}

}  // namespace tk

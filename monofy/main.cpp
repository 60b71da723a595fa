#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "monofy/monofy.h"

int main(int argc, char** argv) {
  // Only the character set matters: it decides how the banner's blocks are encoded.
  std::setlocale(LC_CTYPE, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return monofy::run(argc, argv, stdout, stderr, utf8);
}

// The nomaddr window: an address in, the host name out.
#pragma once

#include "toolkit/Toolkit.h"

namespace nomaddr {

class Form1 {
 public:
  Form1();
  tk::Form& Window() { return form_; }

 private:
  tk::Form form_;
};

}  // namespace nomaddr

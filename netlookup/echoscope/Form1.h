// The echoscope window: a host and a text in, the fields of the echo reply out.
#pragma once

#include "toolkit/Toolkit.h"

namespace echoscope {

class Form1 {
 public:
  Form1();
  tk::Form& Window() { return form_; }

 private:
  void Command1_Click();
  tk::Form form_;
  bool rightsExplained_ = false;  // the advice on echo rights is given once per run
};

}  // namespace echoscope

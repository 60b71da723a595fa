// The calculator window: four number boxes, eighteen commands.
#pragma once

#include <string_view>

#include "numerion/BigArith.h"
#include "toolkit/Toolkit.h"

class Form1 {
 public:
  Form1();
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  tk::Form& Window() { return form_; }

  // One record per box, kept for as long as the window exists.
  BigNum NumA, NumB, NumC, NumD;

 private:
  // Parses a box into its record; on failure shows the warning box and returns false.
  bool ReadOperand(std::string_view box, BigNum& num);
  void Errore();

  void Command13_Click();  // C = Cmp (A, B)
  void Command14_Click();  // C = Hex (A)

  tk::Form form_;
};

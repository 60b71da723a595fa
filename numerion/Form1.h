// The calculator window: four number boxes, eighteen commands.
#pragma once

#include <initializer_list>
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
  // Parses the boxes in order ('A', 'B', 'C'), stopping at the first that fails.
  bool ReadOperands(std::initializer_list<char> boxes);
  void Show(std::string_view box, BigNum& num);
  void Errore();
  void Guarded(void (Form1::*handler)());

  void Command1_Click();   // C = A + B
  void Command2_Click();   // D = A - B
  void Command4_Click();   // C = A / B;  D = Mod
  void Command9_Click();   // B = Not A
  void Command10_Click();  // C = A And B
  void Command11_Click();  // C = A Or B
  void Command12_Click();  // C = A Xor B
  void Command13_Click();  // C = Cmp (A, B)
  void Command14_Click();  // C = Hex (A)
  void Command15_Click();  // A = Random [0; B]
  void Command16_Click();  // C = | A - B |

  tk::Form form_;
};

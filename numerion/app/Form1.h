// The calculator window: four number boxes, eighteen commands.
#pragma once

#include <cstdint>
#include <functional>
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
  // Runs the arithmetic between two time stamps, then shows the time report whatever its
  // status; memory that cannot be had is a status like any other.
  int32_t Timed(const std::function<int32_t()>& operation);

  void Command1_Click();   // C = A + B
  void Command2_Click();   // D = A - B
  void Command3_Click();   // C = A * B
  void Command4_Click();   // C = A / B;  D = Mod
  void Command5_Click();   // C = A^B
  void Command6_Click();   // D = A^B (Mod C)
  void Command7_Click();   // D= A^(-1)  (Mod C)
  void Command8_Click();   // Test A for primality
  void Command9_Click();   // B = Not A
  void Command10_Click();  // C = A And B
  void Command11_Click();  // C = A Or B
  void Command12_Click();  // C = A Xor B
  void Command13_Click();  // C = Cmp (A, B)
  void Command14_Click();  // C = Hex (A)
  void Command15_Click();  // A = Random [0; B]
  void Command16_Click();  // C = | A - B |
  void Command17_Click();  // D = (A - B) Mod C
  void Command18_Click();  // D = (A / B) Mod C

  tk::Form form_;
};

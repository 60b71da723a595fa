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
  struct Job;
  void Errore();
  void Guarded(void (Form1::*handler)());
  // Runs a command: off the window's thread, parses the boxes it reads (the warning box at the
  // first that fails) and does its work on copies of the records it writes; then, unless the user
  // stopped it, the records it wrote and what it noted to show (boxes, texts, beeps) in order. A
  // failure it threw comes after those.
  void Run(std::initializer_list<char> reads, std::initializer_list<char> writes,
           void (*work)(Job&));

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
  bool running_ = false;
};

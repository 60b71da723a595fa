// The editor window: a file named in Text1 with the extension in Combo1, its text in testo1.
#pragma once

#include <string>

#include "scribola/Printer.h"
#include "toolkit/Toolkit.h"

namespace scribola {

class Form1 {
 public:
  explicit Form1(PrinterPorts printer = {});
  tk::Form& Window() { return form_; }

 private:
  void Load();
  void Resize();
  void Apri();
  void Salva();
  void Elimina();
  void LunghezzaTesto();
  void Esci();
  void Stampa();

  // True (after telling the user) when Text1 still holds just the program folder.
  bool NameMissing();
  // As typed, for messages; and as the bytes the system is given.
  std::string FullNameText();
  static std::string PathOf(const std::string& nameText);

  tk::Form form_;
  PrinterPorts printer_;
};

}  // namespace scribola

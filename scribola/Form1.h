// The editor window: a file named in Text1 with the extension in Combo1, its text in testo1.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "scribola/Printer.h"
#include "scribola/TextFile.h"
#include "toolkit/Toolkit.h"

namespace scribola {

class Form1 {
 public:
  // How "Apri" reads a file; tests put one that fails in its place.
  using FileReader = std::function<std::error_code(const std::string& path, std::string& bytes)>;

  explicit Form1(PrinterPorts printer = {}, FileReader reader = ReadWholeFile);
  tk::Form& Window() { return form_; }
  // Once the window is loaded, fills Text1 and Combo1 with this file's name as if typed, and
  // opens it.
  void OpenOnLoad(std::string path) { startFile_ = std::move(path); }

 private:
  void Load();
  void Resize();
  void Apri();
  void Salva();
  void Elimina();
  void LunghezzaTesto();
  void Esci();
  void Stampa();

  // Runs one event. Any failure inside it (memory running out on a huge file above all) becomes a
  // message box that starts with what() and names the reason; the window goes on as it was.
  void Guarded(void (Form1::*handler)(), const std::function<std::string()>& what);

  // testo1's text with its line breaks in the form of the text "Apri" put there.
  std::string DocumentText();

  // True (after telling the user) when Text1 still holds just the folder it started with.
  bool NameMissing();
  // As typed, for messages; and as the bytes the system is given.
  std::string FullNameText();
  static std::string PathOf(const std::string& nameText);

  tk::Form form_;
  PrinterPorts printer_;
  FileReader reader_;
  std::optional<std::string> startFile_;
  std::string startFolder_;
  // The text "Apri" last put in testo1, by size and hash, and the form of its line breaks. Text
  // the box hands back unchanged is that text byte for byte; once edited, every break comes back
  // as CR LF and takes this form again.
  size_t shownSize_ = 0;
  size_t shownHash_ = std::hash<std::string_view>{}("");
  std::string lineBreak_ = "\r\n";
};

}  // namespace scribola

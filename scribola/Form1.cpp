/*
 * Builds the window from a table of controls and ties each button to a handler run by Guarded, so
 * an exception ends in a message box. Apri, Salva and Elimina check the name, join the two name
 * boxes and act on the resulting path; an error code that comes back is shown by Refused. Apri
 * also records the size, hash and first line break of the text it shows, and DocumentText compares
 * the box with that record to decide whether saving and counting see the text as it is or with its
 * breaks rewritten.
 */
#include "scribola/Form1.h"

#include <array>
#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "kScribolaIcon.h"
#include "scribola/TextCodec.h"
#include "scribola/TextFile.h"

namespace scribola {
namespace {

using tk::ControlKind;
using tk::ControlSpec;

constexpr std::array<std::string_view, 11> kComboItems = {"txt", "bat", "pas", "c",   "htm", "html",
                                                          "dat", "diz", "nfo", "log", "clp"};

// After the caption come left, top, width and height in twips, then the tab position, which is not
// the order of the rows: Command1 has 7, so Tab reaches it after testo1 with 6. Labels have
// numbers too but are not stops.
constexpr ControlSpec kControls[] = {
    {ControlKind::TextBox, "Text1", "", 120, 360, 5775, 315, 0, {}, "File"},
    {ControlKind::Label, "Label1", ".", 6120, 600, 135, 255, 1},
    {ControlKind::ComboBox,
     "Combo1",
     "",
     6480,
     360,
     1215,
     315,
     2,
     {},
     "Estensione",
     tk::SystemColor::Default,
     kComboItems},
    {ControlKind::CommandButton, "Command2", "Salva", 720, 960, 1095, 495, 3},
    {ControlKind::CommandButton, "Command1", "Apri", 2040, 960, 1095, 495, 7},
    {ControlKind::CommandButton, "Command3", "Elimina", 3360, 960, 1095, 495, 4},
    {ControlKind::CommandButton, "Command6", "Stampa", 4680, 960, 1095, 495, 10},
    {ControlKind::CommandButton, "Command4", "Lunghezza testo", 6000, 960, 1095, 495, 8},
    {ControlKind::CommandButton, "Command5", "Esci", 7320, 960, 1095, 495, 5},
    {ControlKind::Label, "Label2", "", 2280, 1680, 4455, 255, 9},
    {ControlKind::MultiLineTextBox, "testo1", "", 0, 2160, 9615, 6015, 6, {}, "Testo"},
};

// Limits for the outer size: 120 twips wider and 405 higher than the client area in Spec, which
// leaves room for the frame and title.
constexpr int32_t kMaxOuterWidth = 9750;
constexpr int32_t kMaxOuterHeight = 8580;

tk::FormSpec Spec() {
  return {.caption = "scribola",
          .iconSvg = kScribolaIcon,
          .border = tk::BorderStyle::Sizable,
          .maximizeButton = false,
          .clientWidth = 9630,
          .clientHeight = 8175,
          .controls = kControls};
}

void Refused(std::string_view what, const std::string& name, const std::string& reason) {
  tk::MsgBox(std::string(what) + " " + name + ": " + reason, tk::MsgIcon::Exclamation, "Errore");
}

}  // namespace

Form1::Form1(PrinterPorts printer, FileReader reader)
    : form_(Spec()), printer_(std::move(printer)), reader_(std::move(reader)) {
  auto fixed = [](const char* what) { return [what] { return std::string(what); }; };
  // The name is read when the message is built, not when the button is tied, so the box names the
  // file typed at the time of the failure.
  auto file = [this](const char* what) {
    return [this, what] { return std::string(what) + " " + FullNameText(); };
  };
  form_.OnLoad([=, this] { Guarded(&Form1::Load, fixed("Impossibile preparare la finestra")); });
  form_.OnResize([=, this] { Guarded(&Form1::Resize, fixed("Impossibile ridimensionare")); });
  form_["Command1"].OnClick(
      [=, this] { Guarded(&Form1::Apri, file("Impossibile aprire il file")); });
  form_["Command2"].OnClick(
      [=, this] { Guarded(&Form1::Salva, file("Impossibile salvare il file")); });
  form_["Command3"].OnClick(
      [=, this] { Guarded(&Form1::Elimina, file("Impossibile eliminare il file")); });
  form_["Command4"].OnClick(
      [=, this] { Guarded(&Form1::LunghezzaTesto, fixed("Impossibile contare i caratteri")); });
  form_["Command5"].OnClick([=, this] { Guarded(&Form1::Esci, fixed("Impossibile uscire")); });
  form_["Command6"].OnClick([=, this] { Guarded(&Form1::Stampa, fixed("Impossibile stampare")); });
}

void Form1::Guarded(void (Form1::*handler)(), const std::function<std::string()>& what) {
  // An exception must not reach the toolkit's event dispatch: it would end the program and take
  // the unsaved text with it.
  std::string reason;
  // The specific types come before std::exception, their common base, which would otherwise catch
  // them first and show what() as the reason.
  try {
    (this->*handler)();
    return;
  } catch (const std::bad_alloc&) {
    reason = "memoria insufficiente";
  } catch (const std::length_error&) {
    // A text longer than a string may hold: memory by another name.
    reason = "memoria insufficiente";
  } catch (const std::system_error& e) {
    reason = e.code().message();
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "errore sconosciuto";
  }
  try {
    // what() is called inside this try because it builds strings and may read the name boxes, so
    // it can run out of memory itself.
    tk::MsgBox(what() + ": " + reason, tk::MsgIcon::Exclamation, "Errore");
  } catch (...) {
    // Not even the box fits in memory: the window still goes on.
  }
}

std::string Form1::DocumentText() {
  std::string text = form_["testo1"].Text();
  // Without this return, saving an unedited "a\nb\r\n" would turn its CR LF into LF, the form of
  // its first break.
  if (text.size() == shownSize_ && std::hash<std::string_view>{}(text) == shownHash_) return text;
  return WithLineBreaks(text, lineBreak_);
}

void Form1::Load() {
  startFolder_ = NameBoxStart(tk::ProgramFolder());
  form_["Text1"].SetText(BoxFromBytes(startFolder_));
  if (!startFile_) return;
  NameParts parts = SplitFileName(*startFile_);
  form_["Text1"].SetText(BoxFromBytes(parts.name));
  form_["Combo1"].SetText(BoxFromBytes(parts.extension));
  // Guarded a second time, inside the guarded Load, so that a failure here is reported as a file
  // that could not be opened and not as a window that could not be prepared.
  Guarded(&Form1::Apri, [this] { return "Impossibile aprire il file " + FullNameText(); });
}

void Form1::Resize() {
  if (form_.Height() > kMaxOuterHeight) form_.SetHeight(kMaxOuterHeight);
  if (form_.Width() > kMaxOuterWidth) form_.SetWidth(kMaxOuterWidth);
}

bool Form1::NameMissing() {
  if (BytesFromBox(form_["Text1"].Text()) != startFolder_) return false;
  tk::MsgBox("Omissione del nome del file", tk::MsgIcon::Critical, "ERRORE");
  return true;
}

std::string Form1::FullNameText() {
  return FullFileName(form_["Text1"].Text(), form_["Combo1"].Text());
}

std::string Form1::PathOf(const std::string& nameText) {
  return BytesFromBox(nameText);
}

void Form1::Apri() {
  if (NameMissing()) return;
  std::string name = FullNameText();
  std::string path = PathOf(name);
  std::error_code error;
  if (!FindNormalFile(path, error)) {
    if (error) {
      Refused("Impossibile aprire il file", name, error.message());
    } else {
      tk::MsgBox("File non trovato: " + name, tk::MsgIcon::None, "Errore");
    }
    return;
  }
  std::string bytes;
  // The file goes into a local string, so a reading that fails or throws leaves testo1 untouched.
  if (std::error_code ec = reader_(path, bytes)) {
    Refused("Impossibile aprire il file", name, ec.message());
    return;
  }
  std::string text = BoxFromBytes(WithFinalLineBreak(bytes));
  bytes = {};
  // The record below changes only once SetText has returned; if it throws, the record still
  // describes the text shown before.
  form_["testo1"].SetText(text);
  shownSize_ = text.size();
  shownHash_ = std::hash<std::string_view>{}(text);
  lineBreak_ = FirstLineBreak(text);
}

void Form1::Salva() {
  if (NameMissing()) return;
  std::string name = FullNameText();
  // The final break is added to the saved bytes only; testo1 keeps what was typed.
  std::string bytes = WithFinalLineBreak(BytesFromBox(DocumentText()));
  if (std::error_code ec = WriteWholeFile(PathOf(name), bytes)) {
    Refused("Impossibile salvare il file", name, ec.message());
  }
}

void Form1::Elimina() {
  if (NameMissing()) return;
  std::string name = FullNameText();
  if (std::error_code ec = DeleteFileByName(PathOf(name))) {
    Refused("Impossibile eliminare il file", name, ec.message());
  }
}

// Counts the breaks in the form Salva would write, but not the final break it may add:
// "uno\r\ndue\r\ntre" typed over a file with LF breaks counts 11, not 13.
void Form1::LunghezzaTesto() {
  form_["Label2"].SetCaption("La lunghezza del testo digitato è di " +
                             std::to_string(CountCharacters(DocumentText())) + " caratteri.");
}

void Form1::Esci() {
  tk::EndProgram();
}

// Text1 is only a heading here, so the name check is left out, and the text goes to the printer as
// the box gives it, without DocumentText.
void Form1::Stampa() {
  std::string job =
      PrintJob(BytesFromBox(form_["Text1"].Text()), BytesFromBox(form_["testo1"].Text()));
  PrintOutcome outcome = PrintBytes(job, printer_);
  if (!outcome.ok) Refused("Impossibile stampare su", outcome.where, outcome.reason);
}

}  // namespace scribola

/*
 * Drives the editor as a user would: an Editor shows a Form1, the tests fill its boxes and click
 * its commands, and the outcome is read from the controls, from files in a scratch folder and from
 * the message boxes a TestSeam collects. Where a command must fail, a Contents taken before the
 * click is compared with one taken after it, to show that the window kept its texts. The TestSeam
 * is made before the Editor, so it is there for boxes raised while the window loads and outlives
 * the closing of the window.
 */
#include "scribola/Form1.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/ScratchFiles.h"
#include "toolkit/Toolkit.h"

namespace scribola {
namespace {

using kit::testing::ReadBytes;
using kit::testing::ScratchDir;
using kit::testing::WriteBytes;
using Box = tk::TestSeam::Box;

// Everything the user can see change in the window.
struct Contents {
  std::string text1, combo1, testo1, label2;
  bool operator==(const Contents&) const = default;
};

Contents ContentsOf(tk::Form& form) {
  return {form["Text1"].Text(), form["Combo1"].Text(), form["testo1"].Text(),
          form["Label2"].Caption()};
}

// The window shown (so Load has run), its printer kept away from any real one.
class Editor {
 public:
  // The lp0 path names nothing in a fresh scratch folder, and lp is looked up in PATH, which the
  // printing tests replace.
  explicit Editor(const ScratchDir& dir, Form1::FileReader reader = ReadWholeFile,
                  std::optional<std::string> commandLineFile = std::nullopt)
      : form_({{"lp", "-s"}, dir / "lp0"}, std::move(reader)) {
    // OpenOnLoad only stores the name for Load to read, so it has to come before Show, which runs
    // Load.
    if (commandLineFile) form_.OpenOnLoad(*commandLineFile);
    form().Show();
  }
  ~Editor() { form().Close(); }
  tk::Form& form() { return form_.Window(); }
  tk::Control& operator[](const char* name) { return form()[name]; }
  void Name(const std::string& name, const std::string& ext) {
    form()["Text1"].SetText(name);
    form()["Combo1"].SetText(ext);
  }

 private:
  Form1 form_;
};

TEST(Form1, WindowControlsAndTabOrder) {
  ScratchDir dir;
  Editor ed(dir);
  tk::Form& form = ed.form();
  EXPECT_EQ(form.Caption(), "scribola");
  EXPECT_TRUE(form.HasIcon());
  EXPECT_FALSE(form.HasMaximizeButton());
  EXPECT_FALSE(form.IsFixedSize());
  // The expected pixels go through the form's own conversion, so the figures stay in twips and do
  // not depend on the screen's resolution.
  auto px = [&](int32_t left, int32_t top, int32_t width, int32_t height) {
    return tk::Rect{form.TwipsToPixels(left), form.TwipsToPixels(top), form.TwipsToPixels(width),
                    form.TwipsToPixels(height)};
  };
  EXPECT_EQ(form.ClientPixelRect(), px(0, 0, 9630, 8175));
  EXPECT_EQ(ed["Text1"].PixelRect(), px(120, 360, 5775, 315));
  EXPECT_EQ(ed["Combo1"].PixelRect(), px(6480, 360, 1215, 315));
  EXPECT_EQ(ed["Command4"].PixelRect(), px(6000, 960, 1095, 495));
  EXPECT_EQ(ed["testo1"].PixelRect(), px(0, 2160, 9615, 6015));
  const std::pair<const char*, const char*> captions[] = {
      {"Command1", "Apri"},    {"Command2", "Salva"},
      {"Command3", "Elimina"}, {"Command4", "Lunghezza testo"},
      {"Command5", "Esci"},    {"Command6", "Stampa"},
      {"Label1", "."},         {"Label2", ""},
  };
  for (auto [name, caption] : captions) EXPECT_EQ(ed[name].Caption(), caption) << name;
  // This is the order of the tab numbers in the control table, not of the rows: Command1, with 7,
  // follows testo1, with 6. The labels hold 1 and 9 and are left out.
  EXPECT_EQ(form.TabOrder(),
            (std::vector<std::string>{"Text1", "Combo1", "Command2", "Command3", "Command5",
                                      "testo1", "Command1", "Command4", "Command6"}));
  EXPECT_EQ(ed["Combo1"].Items(), (std::vector<std::string>{"txt", "bat", "pas", "c", "htm", "html",
                                                            "dat", "diz", "nfo", "log", "clp"}));
  // No item is selected at the start, so a name typed without touching Combo1 gets a dot and an
  // empty extension, not "txt".
  EXPECT_EQ(ed["Combo1"].SelectedIndex(), -1);
  // Load: the program folder in Text1, everything else empty.
  EXPECT_EQ(ContentsOf(form), (Contents{tk::ProgramFolder(), "", "", ""}));
}

TEST(Form1, NameCheckStopsOpenSaveAndDeleteWhileText1HoldsTheProgramFolder) {
  ScratchDir dir;
  std::string folder = tk::ProgramFolder();
  // The names the commands would use: the folder and a dot, or the folder, a dot and "txt".
  WriteBytes(dir / "guard", "");
  for (const char* command : {"Command1", "Command2", "Command3"}) {
    for (const char* ext : {"", "txt"}) {
      // A new seam and window for each of the six pairs of command and extension, so a box from
      // one run cannot stand in for a missing one in the next.
      tk::TestSeam seam;
      Editor ed(dir);
      ed["Combo1"].SetText(ext);
      ed["testo1"].SetText("testo\r\n");
      Contents before = ContentsOf(ed.form());
      ed[command].Click();
      EXPECT_EQ(
          seam.Boxes(),
          (std::vector<Box>{{"Omissione del nome del file", "ERRORE", tk::MsgIcon::Critical}}))
          << command;
      EXPECT_EQ(ContentsOf(ed.form()), before);
      // A save let past the check would have made this file beside the program folder, not inside
      // it, since the extension is joined straight to the folder's name.
      EXPECT_FALSE(std::filesystem::exists(folder + "." + ext)) << command;
    }
  }
  // Any other text passes, the empty one and the folder with a trailing separator included.
  for (std::string other : {std::string(""), folder + "/", folder.substr(0, folder.size() - 1)}) {
    tk::TestSeam seam;
    Editor ed(dir);
    // With an extension that matches no file, a name that passes the check shows itself by the
    // "File non trovato" box in place of the one for a missing name.
    ed.Name(other, "scribola-no-such-ext");
    ed["Command1"].Click();
    ASSERT_EQ(seam.Boxes().size(), 1u);
    EXPECT_EQ(seam.Boxes()[0], (Box{"File non trovato: " + other + ".scribola-no-such-ext",
                                    "Errore", tk::MsgIcon::None}))
        << other;
  }
}

TEST(Form1, FullFileNameIsText1ADotAndCombo1) {
  ScratchDir dir;
  WriteBytes(dir / "lettera.txt", "con estensione");
  WriteBytes(dir / "lettera.", "senza estensione");
  tk::TestSeam seam;
  Editor ed(dir);
  ed.Name(dir / "lettera", "txt");
  ed["Command1"].Click();
  EXPECT_EQ(ed["testo1"].Text(), "con estensione\r\n");
  // The dot is added even when Combo1 is empty, so this opens "lettera." and would not find a file
  // named "lettera".
  ed.Name(dir / "lettera", "");
  ed["Command1"].Click();
  EXPECT_EQ(ed["testo1"].Text(), "senza estensione\r\n");
  // Nothing is trimmed: a space makes another name.
  ed.Name(dir / "lettera", "txt ");
  ed["Command1"].Click();
  // Still the text of the opening before: a file that is not found leaves testo1 alone.
  EXPECT_EQ(ed["testo1"].Text(), "senza estensione\r\n");
  EXPECT_EQ(seam.Boxes(), (std::vector<Box>{{"File non trovato: " + (dir / "lettera.txt ").string(),
                                             "Errore", tk::MsgIcon::None}}));
}

TEST(Form1, OpenThenSaveGivesTheFileBackByteForByte) {
  std::string longFile;
  // Nearly 77,000 bytes in all, so a length cut to 16 bits would show.
  for (int i = 0; i < 3000; ++i) longFile += "riga " + std::to_string(i) + " del file lungo\r\n";
  struct Case {
    const char* what;
    std::string file, shown, saved;
  };
  // A missing final break is added in the form of the text's first one, or as CR LF when there is
  // none, and an empty file gains nothing. The mixed file comes back whole only because unedited
  // text skips the rewriting of breaks, which would have made each CR LF an LF. The text with a
  // NUL is built with its length, as a plain literal would end at the NUL.
  const Case cases[] = {
      {"Linux lines", "a\nb\n", "a\nb\n", "a\nb\n"},
      {"final CR LF", "uno\r\ndue\r\n", "uno\r\ndue\r\n", "uno\r\ndue\r\n"},
      {"old Mac lines", "a\rb\r", "a\rb\r", "a\rb\r"},
      {"two lines, no final break", "uno\r\ndue", "uno\r\ndue\r\n", "uno\r\ndue\r\n"},
      {"Linux lines, no final break", "a\nb", "a\nb\n", "a\nb\n"},
      {"no break at all", "x", "x\r\n", "x\r\n"},
      {"empty file", "", "", ""},
      {"mixed breaks", "a\nb\r\nc\rd\r\n", "a\nb\r\nc\rd\r\n", "a\nb\r\nc\rd\r\n"},
      {"empty lines only", "\n\n\n", "\n\n\n", "\n\n\n"},
      {"accented text", "perché è così\r\n€\r\n", "perché è così\r\n€\r\n",
       "perché è così\r\n€\r\n"},
      {"NUL bytes", std::string("a\0b\n", 4), std::string("a\0b\n", 4), std::string("a\0b\n", 4)},
      {"long file", longFile, longFile, longFile},
  };
  ScratchDir dir;
  tk::TestSeam seam;
  Editor ed(dir);
  // One window serves all the cases, so they also show that each opening replaces the record left
  // by the last: "x" gets CR LF although the file before it had LF breaks.
  ed.Name(dir / "doc", "txt");
  for (const Case& c : cases) {
    WriteBytes(dir / "doc.txt", c.file);
    ed["Command1"].Click();
    EXPECT_EQ(ed["testo1"].Text(), c.shown) << c.what;
    ed["Command2"].Click();
    EXPECT_EQ(ReadBytes(dir / "doc.txt"), c.saved) << c.what;
    // And again: nothing grows from one round to the next.
    ed["Command1"].Click();
    ed["Command2"].Click();
    EXPECT_EQ(ReadBytes(dir / "doc.txt"), c.saved) << c.what;
  }
  EXPECT_TRUE(seam.Boxes().empty());
}

TEST(Form1, TypedLineBreaksTakeTheFormOfTheTextsFirstBreak) {
  // The box gives an edited text back with every break as CR LF; that is what is set here as the
  // user's edit.
  struct Case {
    const char* what;
    std::string file, edited, saved;
    const char* length;
  };
  // In the first case the two CR LF of the edit become LF, so "uno\ndue\ntre" counts 3 + 1 + 3 + 1
  // + 3 = 11; the LF that saving adds at the end is not in the count. The old Mac text counts 8
  // with its own final CR included. A text emptied by the user stays empty and gets no final
  // break.
  const Case cases[] = {
      {"Linux file", "uno\ndue\n", "uno\r\ndue\r\ntre", "uno\ndue\ntre\n",
       "La lunghezza del testo digitato è di 11 caratteri."},
      {"old Mac file", "uno\r", "uno\r\ndue\r\n", "uno\rdue\r",
       "La lunghezza del testo digitato è di 8 caratteri."},
      {"CR LF file", "uno\r\n", "uno\r\ndue", "uno\r\ndue\r\n",
       "La lunghezza del testo digitato è di 8 caratteri."},
      {"file without a break", "uno", "uno\r\ndue", "uno\r\ndue\r\n",
       "La lunghezza del testo digitato è di 8 caratteri."},
      {"everything deleted", "uno\n", "", "", "La lunghezza del testo digitato è di 0 caratteri."},
  };
  ScratchDir dir;
  tk::TestSeam seam;
  for (const Case& c : cases) {
    // A new window for each case, so the form of the breaks comes from that case's file and not
    // from an earlier one.
    Editor ed(dir);
    ed.Name(dir / "doc", "txt");
    WriteBytes(dir / "doc.txt", c.file);
    ed["Command1"].Click();
    ed["testo1"].SetText(c.edited);
    ed["Command4"].Click();
    EXPECT_EQ(ed["Label2"].Caption(), c.length) << c.what;
    ed["Command2"].Click();
    EXPECT_EQ(ReadBytes(dir / "doc.txt"), c.saved) << c.what;
  }
  // Typed into a box no file was opened in: CR LF.
  Editor ed(dir);
  ed.Name(dir / "nuovo", "txt");
  // Counts 5 + 2 + 5 = 12, as the break stays CR LF, the form a window has before a file is opened
  // in it.
  ed["testo1"].SetText("abcde\r\nfghij");
  ed["Command4"].Click();
  EXPECT_EQ(ed["Label2"].Caption(), "La lunghezza del testo digitato è di 12 caratteri.");
  ed["Command2"].Click();
  EXPECT_EQ(ReadBytes(dir / "nuovo.txt"), "abcde\r\nfghij\r\n");
  EXPECT_TRUE(seam.Boxes().empty());
}

TEST(Form1, BytesThatAreNotUtf8SurviveOpenAndSave) {
  ScratchDir dir;
  tk::TestSeam seam;
  Editor ed(dir);
  ed.Name(dir / "latin1", "txt");
  // Byte e9 starts a three-byte character that does not follow, ff and fe do not occur in UTF-8,
  // and c3 lacks its second byte. The last line is valid UTF-8, one character of three bytes, yet
  // the count expected below takes its bytes one by one: 9 + 4 + 5 = 18 with the line breaks.
  const std::string file = "caf\xe9 \xff\xfe\r\n\xc3(\r\n\xEF\x9F\xBF\r\n";
  WriteBytes(dir / "latin1.txt", file);
  ed["Command1"].Click();
  // Shown as valid text, one character for each stray byte.
  std::string shown = ed["testo1"].Text();
  EXPECT_EQ(shown.find('\xe9'), std::string::npos);
  ed["Command4"].Click();
  EXPECT_EQ(ed["Label2"].Caption(), "La lunghezza del testo digitato è di 18 caratteri.");
  ed["Command2"].Click();
  EXPECT_EQ(ReadBytes(dir / "latin1.txt"), file);
  // Text the box gives back (as after an edit) is saved the same way.
  ed["testo1"].SetText(shown + "nuovo");
  ed["Command2"].Click();
  EXPECT_EQ(ReadBytes(dir / "latin1.txt"), file + "nuovo\r\n");
  EXPECT_TRUE(seam.Boxes().empty());
}

TEST(Form1, SaveWritesTheTextEndedByALineBreak) {
  ScratchDir dir;
  tk::TestSeam seam;
  Editor ed(dir);
  ed.Name(dir / "nuovo", "log");
  // No nuovo.log exists yet, so the first save also shows that Salva creates the file.
  ed["testo1"].SetText("prima riga\r\nseconda");
  ed["Command2"].Click();
  EXPECT_EQ(ReadBytes(dir / "nuovo.log"), "prima riga\r\nseconda\r\n");
  // An existing file is replaced without a question; an empty text makes an empty file.
  ed["testo1"].SetText("x\r\n");
  ed["Command2"].Click();
  EXPECT_EQ(ReadBytes(dir / "nuovo.log"), "x\r\n");
  ed["testo1"].SetText("");
  ed["Command2"].Click();
  EXPECT_EQ(ReadBytes(dir / "nuovo.log"), "");
  EXPECT_TRUE(seam.Boxes().empty());
}

TEST(Form1, DeleteRemovesTheFileAndKeepsTheText) {
  ScratchDir dir;
  WriteBytes(dir / "via.txt", "x");
  tk::TestSeam seam;
  Editor ed(dir);
  ed.Name(dir / "via", "txt");
  // Typed here, not read from via.txt, so the test needs no opening before the deletion: Elimina
  // works from the name boxes alone.
  ed["testo1"].SetText("resta\r\n");
  ed["Command3"].Click();
  EXPECT_FALSE(std::filesystem::exists(dir / "via.txt"));
  EXPECT_EQ(ed["testo1"].Text(), "resta\r\n");
  EXPECT_TRUE(seam.Boxes().empty());
}

TEST(Form1, LengthCountsEveryCharacter) {
  ScratchDir dir;
  tk::TestSeam seam;
  Editor ed(dir);
  struct Case {
    std::string text;
    const char* caption;
  };
  // "però" and its break take 7 bytes but count 6, since ò is one character of two bytes. The last
  // text goes past 32767, the limit of a signed 16-bit count, and ends in LF CR, which is not a CR
  // LF pair: both characters count, giving 40002.
  const Case cases[] = {
      {"", "La lunghezza del testo digitato è di 0 caratteri."},
      {"abcde\r\nfghij", "La lunghezza del testo digitato è di 12 caratteri."},
      {"però\r\n", "La lunghezza del testo digitato è di 6 caratteri."},
      {std::string(40000, 'a') + "\n\r", "La lunghezza del testo digitato è di 40002 caratteri."},
  };
  for (const Case& c : cases) {
    ed["testo1"].SetText(c.text);
    ed["Command4"].Click();
    EXPECT_EQ(ed["Label2"].Caption(), c.caption);
    // Counting may rewrite line breaks in its own copy of the text, but the box has to keep what
    // it held.
    EXPECT_EQ(ed["testo1"].Text(), c.text);
  }
  EXPECT_TRUE(seam.Boxes().empty());
}

TEST(Form1, ResizeClampsTheOuterSize) {
  ScratchDir dir;
  Editor ed(dir);
  tk::Form& form = ed.form();
  struct Case {
    int32_t width, height, wantWidth, wantHeight;
  };
  // Each side is cut on its own, so 12000 by 6000 loses only width. The last row sits exactly on
  // both limits and must stay, as the handler acts only on sizes above them.
  const Case cases[] = {
      {12000, 10500, 9750, 8580},  // both too large
      {12000, 6000, 9750, 6000},   // only the width
      {6000, 10500, 6000, 8580},   // only the height
      {6000, 4500, 6000, 4500},    // smaller sizes are left alone
      {9750, 8580, 9750, 8580},
  };
  for (const Case& c : cases) {
    form.Resize(c.width, c.height);
    EXPECT_EQ(form.Width(), c.wantWidth) << c.width << "x" << c.height;
    EXPECT_EQ(form.Height(), c.wantHeight) << c.width << "x" << c.height;
  }
  // The controls keep their places.
  EXPECT_EQ(
      ed["testo1"].PixelRect(),
      (tk::Rect{0, form.TwipsToPixels(2160), form.TwipsToPixels(9615), form.TwipsToPixels(6015)}));
}

TEST(Form1, ExitEndsTheProgramWithoutAQuestion) {
  ScratchDir dir;
  tk::TestSeam seam;
  Editor ed(dir);
  ed["testo1"].SetText("non salvato");
  // With a TestSeam in place, the end of the program is recorded and the test goes on; the unsaved
  // text raises no question.
  ed["Command5"].Click();
  EXPECT_TRUE(seam.Ended());
  EXPECT_FALSE(ed.form().IsVisible());
  EXPECT_TRUE(seam.Boxes().empty());
}

// PATH replaced for one test, so a stand-in spooler is found (or none at all).
class PathFor {
 public:
  explicit PathFor(const std::string& path) {
    // Copied before the call to setenv, which may make the pointer from getenv invalid.
    if (const char* p = getenv("PATH")) old_ = p;
    setenv("PATH", path.c_str(), 1);
  }
  ~PathFor() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(Form1, PrintSendsTheNameAndTextToTheSpooler) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "bin");
  WriteBytes(dir / "bin/lp", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + (dir / "args").string() +
                                 "'\nexec cat > '" + (dir / "out").string() + "'\n");
  chmod((dir / "bin/lp").c_str(), 0755);
  PathFor path((dir / "bin").string() + ":/usr/bin:/bin");
  tk::TestSeam seam;
  Editor ed(dir);
  ed.Name("/home/io/lettera", "txt");
  ed["testo1"].SetText("Caro amico,\r\nciao.\r\n");
  ed["Command6"].Click();
  // The job is Text1, an empty line, the text and one more CR LF. The heading has no ".txt", as
  // Combo1 plays no part in printing.
  EXPECT_EQ(ReadBytes(dir / "out"), "/home/io/lettera\r\n\r\nCaro amico,\r\nciao.\r\n\r\n");
  EXPECT_EQ(ReadBytes(dir / "args"), "-s|");
  EXPECT_TRUE(seam.Boxes().empty());
  // No name check: the program folder itself is a heading like any other.
  ed["Text1"].SetText(tk::ProgramFolder());
  ed["testo1"].SetText("");
  ed["Command6"].Click();
  EXPECT_EQ(ReadBytes(dir / "out"), tk::ProgramFolder() + "\r\n\r\n\r\n");
  EXPECT_TRUE(seam.Boxes().empty());
}

TEST(Form1, PrintWithNoSpoolerAndNoDeviceTellsTheUserAndLosesNothing) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "empty");
  // PATH holds just an empty folder, so lp cannot be found, and lp0 does not exist either: both
  // ways to print fail, and the box has to give both reasons.
  PathFor path(dir / "empty");
  tk::TestSeam seam;
  Editor ed(dir);
  ed.Name("/home/io/lettera", "txt");
  ed["testo1"].SetText("testo da stampare\r\n");
  Contents before = ContentsOf(ed.form());
  ed["Command6"].Click();
  ASSERT_EQ(seam.Boxes().size(), 1u);
  EXPECT_EQ(seam.Boxes()[0], (Box{"Impossibile stampare su " + (dir / "lp0").string() +
                                      ": No such file or directory; lp: No such file or directory",
                                  "Errore", tk::MsgIcon::Exclamation}));
  EXPECT_EQ(ContentsOf(ed.form()), before);
  // Opening the device in a way that creates it would have left a plain file with the job in it,
  // and the user would have seen no error.
  EXPECT_FALSE(std::filesystem::exists(dir / "lp0"));
}

TEST(Form1, RefusedFileOperationsTellTheUserAndChangeNothing) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "cartella.txt").c_str(), 0755), 0);
  // A normal file whose reading fails, and a file whose writing fails, even for root.
  ASSERT_EQ(symlink("/proc/self/mem", (dir / "illeggibile.txt").c_str()), 0);
  // Opening /dev/full works, but each write to it fails with "No space left on device".
  ASSERT_EQ(symlink("/dev/full", (dir / "pieno.txt").c_str()), 0);
  // No case below names this file; it is read at the end to show that refused commands leave the
  // files beside them alone.
  WriteBytes(dir / "intatto.txt", "intatto\r\n");
  struct Case {
    const char* command;
    std::string name, ext, message;
  };
  // The first reading fails because /proc/self/mem starts at address 0, where nothing is mapped,
  // which gives an input/output error. The second name fails earlier, when the file is looked up:
  // 5000 letters are far over the 255 bytes Linux allows in a file name, and the error must not be
  // told as a file not found.
  const Case cases[] = {
      {"Command1", dir / "illeggibile", "txt",
       "Impossibile aprire il file " + (dir / "illeggibile.txt").string() + ": Input/output error"},
      {"Command1", dir / std::string(5000, 'n'), "txt",
       "Impossibile aprire il file " + (dir / std::string(5000, 'n')).string() +
           ".txt: File name too long"},
      {"Command2", dir / "cartella", "txt",
       "Impossibile salvare il file " + (dir / "cartella.txt").string() + ": Is a directory"},
      {"Command2", dir / "manca/doc", "txt",
       "Impossibile salvare il file " + (dir / "manca/doc.txt").string() +
           ": No such file or directory"},
      {"Command2", dir / "pieno", "txt",
       "Impossibile salvare il file " + (dir / "pieno.txt").string() + ": No space left on device"},
      {"Command3", dir / "manca", "txt",
       "Impossibile eliminare il file " + (dir / "manca.txt").string() +
           ": No such file or directory"},
      {"Command3", dir / "cartella", "txt",
       "Impossibile eliminare il file " + (dir / "cartella.txt").string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    tk::TestSeam seam;
    Editor ed(dir);
    ed.Name(c.name, c.ext);
    ed["testo1"].SetText("il testo resta\r\n");
    // Label2 gets a text as well, so a command that cleared it would show in the comparison.
    ed["Label2"].SetCaption("etichetta");
    Contents before = ContentsOf(ed.form());
    ed[c.command].Click();
    EXPECT_EQ(seam.Boxes(), (std::vector<Box>{{c.message, "Errore", tk::MsgIcon::Exclamation}}))
        << c.command;
    EXPECT_EQ(ContentsOf(ed.form()), before) << c.message;
    EXPECT_TRUE(ed.form().IsVisible());
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "cartella.txt"));
  EXPECT_EQ(ReadBytes(dir / "intatto.txt"), "intatto\r\n");
  // Folders, hidden files and devices are not normal files: opening them finds nothing.
  WriteBytes(dir / ".nascosto.txt", "segreto");
  // /dev/zero has no end, so opening it must stop at the check for a normal file, before the
  // reading starts.
  ASSERT_EQ(symlink("/dev/zero", (dir / "zero.txt").c_str()), 0);
  for (std::string name : {dir / "cartella", dir / ".nascosto", dir / "zero"}) {
    tk::TestSeam seam;
    Editor ed(dir);
    ed.Name(name, "txt");
    ed["testo1"].SetText("il testo resta\r\n");
    ed["Command1"].Click();
    EXPECT_EQ(
        seam.Boxes(),
        (std::vector<Box>{{"File non trovato: " + name + ".txt", "Errore", tk::MsgIcon::None}}));
    EXPECT_EQ(ed["testo1"].Text(), "il testo resta\r\n");
  }
}

TEST(Form1, ASaveThatDoesNotFitLeavesTheFileAndTheWindowAsTheyWere) {
  ScratchDir dir;
  std::string why;
  if (!kit::testing::MountTmpfs(dir.path(), "size=64k", 0, &why)) GTEST_SKIP() << why;
  // Declared after dir and before the window, so on the way out the window closes first, then the
  // file system is unmounted, and dir is destroyed last.
  kit::testing::Unmount unmount(dir.path());
  // The file system holds 65,536 bytes. The old file takes 30,000 and the new text 70,000, which
  // would not fit even with the old file gone, so the old bytes survive only if Salva does not
  // empty the file before the new text is written in full.
  const std::string old = std::string(29998, 'v') + "\r\n";
  WriteBytes(dir / "doc.txt", old);
  tk::TestSeam seam;
  Editor ed(dir);
  ed.Name(dir / "doc", "txt");
  ed["testo1"].SetText(std::string(69998, 'n') + "\r\n");
  Contents before = ContentsOf(ed.form());
  ed["Command2"].Click();
  EXPECT_EQ(seam.Boxes(),
            (std::vector<Box>{{"Impossibile salvare il file " + (dir / "doc.txt").string() +
                                   ": No space left on device",
                               "Errore", tk::MsgIcon::Exclamation}}));
  EXPECT_EQ(ContentsOf(ed.form()), before);
  EXPECT_EQ(ReadBytes(dir / "doc.txt"), old);
}

TEST(Form1, AFailureInsideAnEventBecomesAMessageBoxAndTheWindowGoesOn) {
  ScratchDir dir;
  WriteBytes(dir / "doc.txt", "il file\n");
  int calls = 0;
  // The form keeps its own copy of this reader, so the counter is held by reference and declared
  // before the window, which it has to outlive.
  auto failing = [&calls](const std::string& path, std::string& bytes) -> std::error_code {
    // One failure for each opening, in the order of the reasons listed in the loop below; from the
    // sixth opening on, the file is really read.
    switch (calls++) {
      case 0:
        throw std::bad_alloc();
      case 1:
        throw std::runtime_error("guasto");
      case 2:
        throw std::length_error("basic_string::_M_create");
      // The box has to say that memory ran out, not show this text, which names a function inside
      // the library.
      case 3:
        throw std::system_error(EIO, std::generic_category());
      case 4:
        // An int does not derive from std::exception, so only the handler for everything else can
        // catch it.
        throw 42;
      default:
        return ReadWholeFile(path, bytes);
    }
  };
  tk::TestSeam seam;
  Editor ed(dir, failing);
  ed.Name(dir / "doc", "txt");
  ed["testo1"].SetText("non salvato\r\n");
  Contents before = ContentsOf(ed.form());
  const std::string prefix = "Impossibile aprire il file " + (dir / "doc.txt").string() + ": ";
  for (const char* reason : {"memoria insufficiente", "guasto", "memoria insufficiente",
                             "Input/output error", "errore sconosciuto"}) {
    // Drops the box of the round before, so the comparison sees just the one from this click.
    seam.Clear();
    ed["Command1"].Click();
    EXPECT_EQ(seam.Boxes(),
              (std::vector<Box>{{prefix + reason, "Errore", tk::MsgIcon::Exclamation}}));
    EXPECT_EQ(ContentsOf(ed.form()), before);
    EXPECT_TRUE(ed.form().IsVisible());
  }
  seam.Clear();
  // The sixth opening succeeds in the same window, which shows that the five failures left nothing
  // behind that stops later work.
  ed["Command1"].Click();
  EXPECT_EQ(ed["testo1"].Text(), "il file\n");
  EXPECT_TRUE(seam.Boxes().empty());
}

TEST(Form1, AFileLargerThanMemoryIsRefusedAndTheTextStays) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process instead of throwing";
#endif
  ScratchDir dir;
  std::string why;
  // A tmpfs accepts a length of 2^50 bytes, while ext4 with its usual 4 KiB blocks stops at 16
  // TiB, so the truncate below does not depend on the disk the tests run on.
  if (!kit::testing::MountTmpfs(dir.path(), "size=64k", 0, &why)) GTEST_SKIP() << why;
  kit::testing::Unmount unmount(dir.path());
  // A petabyte of holes: more than any address space holds, and no room taken on the disk.
  WriteBytes(dir / "enorme.txt", "");
  ASSERT_EQ(truncate((dir / "enorme.txt").c_str(), off_t{1} << 50), 0);
  tk::TestSeam seam;
  Editor ed(dir);
  ed.Name(dir / "enorme", "txt");
  ed["testo1"].SetText("non salvato\r\n");
  Contents before = ContentsOf(ed.form());
  ed["Command1"].Click();
  // This reason is written by Guarded, so the box shows that the failed allocation travelled up as
  // an exception and was caught there, not returned by the reader as an error code.
  EXPECT_EQ(seam.Boxes(),
            (std::vector<Box>{{"Impossibile aprire il file " + (dir / "enorme.txt").string() +
                                   ": memoria insufficiente",
                               "Errore", tk::MsgIcon::Exclamation}}));
  EXPECT_EQ(ContentsOf(ed.form()), before);
}

TEST(Form1, AFileOnTheCommandLineIsNamedAsIfTypedAndOpened) {
  ScratchDir dir;
  WriteBytes(dir / "lettera.txt", "Caro amico,\n");
  WriteBytes(dir / "note.d.log", "una nota");
  WriteBytes(dir / "punto.", "col punto\r\n");
  struct Case {
    std::string file, text1, combo1, testo1;
  };
  // The name is split at its last dot: "note.d.log" gives "note.d" and "log", and "punto." gives
  // an empty extension. Joined again with a dot, each pair gives back the name it came from.
  const Case cases[] = {
      {(dir / "lettera.txt").string(), (dir / "lettera").string(), "txt", "Caro amico,\n"},
      {(dir / "note.d.log").string(), (dir / "note.d").string(), "log", "una nota\r\n"},
      {(dir / "punto.").string(), (dir / "punto").string(), "", "col punto\r\n"},
  };
  for (const Case& c : cases) {
    tk::TestSeam seam;
    // The opening happens inside this constructor, during Show, so the contents are compared
    // without a click.
    Editor ed(dir, ReadWholeFile, c.file);
    EXPECT_EQ(ContentsOf(ed.form()), (Contents{c.text1, c.combo1, c.testo1, ""})) << c.file;
    EXPECT_TRUE(seam.Boxes().empty()) << c.file;
    // From there on the window works as if the user had typed the name.
    ed["testo1"].SetText("nuovo\r\n");
    ed["Command2"].Click();
    // The typed CR LF is saved in the form of the opened text: LF for lettera.txt, CR LF for the
    // other two. The note had no break in the file and got CR LF on opening.
    EXPECT_EQ(ReadBytes(c.file),
              c.testo1.find("\r\n") == std::string::npos ? "nuovo\n" : "nuovo\r\n");
  }
  // A name the window cannot hold without a dot, and a missing file: the box names what it looked
  // for, and the window opens all the same.
  struct Missing {
    std::string file, text1, combo1, looked;
  };
  // LEGGIMI has no dot, and the window puts one between name and extension, so the name looked for
  // is "LEGGIMI.", and the box has to show it with that dot.
  const Missing missing[] = {
      {(dir / "manca.txt").string(), (dir / "manca").string(), "txt", (dir / "manca.txt").string()},
      {(dir / "LEGGIMI").string(), (dir / "LEGGIMI").string(), "", (dir / "LEGGIMI.").string()},
  };
  for (const Missing& m : missing) {
    tk::TestSeam seam;
    Editor ed(dir, ReadWholeFile, m.file);
    EXPECT_EQ(seam.Boxes(),
              (std::vector<Box>{{"File non trovato: " + m.looked, "Errore", tk::MsgIcon::None}}));
    EXPECT_EQ(ContentsOf(ed.form()), (Contents{m.text1, m.combo1, "", ""}));
    EXPECT_TRUE(ed.form().IsVisible());
  }
}

TEST(Form1, NameBoxStartsInTheCurrentFolderWhenTheProgramFolderIsReadOnly) {
  std::string why;
  if (!kit::testing::PrivateMounts(&why)) GTEST_SKIP() << why;
  // The program's folder made read-only for this process alone, as an installed program's is.
  const std::string bin = tk::ProgramFolder();
  // Binds the folder onto itself to give it a mount of its own. It takes two calls because Linux
  // ignores the read-only flag in the one that makes a bind mount; the remount below then applies
  // it to this mount alone.
  ASSERT_EQ(mount(bin.c_str(), bin.c_str(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
  kit::testing::Unmount unmount(bin);
  ASSERT_EQ(mount(nullptr, bin.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << strerror(errno);
  ScratchDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so the old one is kept above and put back at
  // the end.
  std::filesystem::current_path(dir.path());
  {
    tk::TestSeam seam;
    Editor ed(dir);
    EXPECT_EQ(ed["Text1"].Text(), dir.path().string());
    // The name check guards the folder the box started with.
    ed["Combo1"].SetText("txt");
    ed["Command2"].Click();
    EXPECT_EQ(seam.Boxes(),
              (std::vector<Box>{{"Omissione del nome del file", "ERRORE", tk::MsgIcon::Critical}}));
    // Without the check, Salva would have written the text to the scratch folder's own name with
    // ".txt" added, beside that folder.
    EXPECT_EQ(kit::testing::ReadBytes(dir.path().string() + ".txt"), "<missing>");
  }
  // Done after the window has closed and before dir is destroyed, so later tests do not start in a
  // folder that is gone.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace scribola

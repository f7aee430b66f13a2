// The wizard's command file: the bytes it writes, the names it refuses, the
// save that leaves the old file whole when it fails, and the reading of
// files the console accepts or rejects.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/iuCommandFile.h"
#include "platform/CodePage.h"
#include "tests/support/BrokenReads.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/InChild.h"
#include "wizard/wizCommandFile.h"

namespace {

using plat::cp;
using swde::wizCommand;
using swde::wizCommandList;
using swde::wizMessage;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

// Appends the commands in their given order, so the list written by the writer and the list
// returned by the reader can be compared with one EXPECT_EQ.
wizCommandList listOf(std::vector<wizCommand> commands) {
  wizCommandList list;
  for (const wizCommand& c : commands) list.append(c);
  return list;
}

// ---------------------------------------------------------------------------

TEST(WizardWriter, WritesEachCommandAsOneLine) {
  // The command literals give inputs, output, options, report and code, in that order. The
  // expected line puts the code first, then -pwe with the inputs, -pwy with the output, -r with
  // the report, then the options, then " ;" and CR LF.
  struct Case {
    const char* what;
    wizCommand command;
    std::string line;
  };
  const Case cases[] = {
      {"syntax, two files, report, option",
       {{"a.swd", "b.swd"}, "", {"-pk"}, "r.rpt", "SK"},
       "SK -pwe a.swd b.swd -r r.rpt -pk ;\r\n"},
      {"semantic condensed", {{"a.swd"}, "", {"-rk"}, "", "SP"}, "SP -pwe a.swd -rk ;\r\n"},
      {"merge: output before report",
       {{"d.dat", "g.dat"}, "m.dat", {}, "r.rpt", "SC"},
       "SC -pwe d.dat g.dat -pwy m.dat -r r.rpt ;\r\n"},
      {"authorization, both options",
       {{"/dane/obr05.swd"}, "/dane/aut/c.swd", {"-pk", "-pbz"}, "", "GA"},
       "GA -pwe /dane/obr05.swd -pwy /dane/aut/c.swd -pk -pbz ;\r\n"},
      {"verification", {{"c.swd"}, "/wer/", {}, "", "WA"}, "WA -pwe c.swd -pwy /wer/ ;\r\n"},
      {"blank and # quoted",
       {{"/moje dane/a.swd", "a#1.swd"}, "", {}, "r #.rpt", "SK"},
       "SK -pwe \"/moje dane/a.swd\" \"a#1.swd\" -r \"r #.rpt\" ;\r\n"},
      {"UTF-8 and cp1250 bytes as they stand",
       {{"\xC5\xBC\xC3\xB3\xC5\x82w.swd", "\xBF\xF3\xB3w.swd"}, "", {}, "", "SK"},
       "SK -pwe \xC5\xBC\xC3\xB3\xC5\x82w.swd \xBF\xF3\xB3w.swd ;\r\n"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file for a one-command list is compared with the same string commandLine returns, so the
    // file holds exactly that line and nothing else.
    EXPECT_EQ(swde::commandLine(c.command), c.line);
    // Each case writes to the same path, so each save also replaces the previous case's file.
    const std::string path = folder / "cmd.txt";
    wizMessage message;
    ASSERT_TRUE(swde::writeCommandFile(listOf({c.command}), path, &message)) << message.text;
    EXPECT_EQ(readFile(path), c.line);
  }
}

// The file starts as "old" so the test shows that an empty list still replaces it, leaving zero
// bytes rather than the old text.
TEST(WizardWriter, WritesListsInOrderAndEmptyListAsNoBytes) {
  TempFolder folder;
  const std::string path = folder / "cmd.txt";
  writeFile(path, "old");
  ASSERT_TRUE(swde::writeCommandFile(wizCommandList(), path, nullptr));
  EXPECT_EQ(readFile(path), "");
  const wizCommandList two = listOf({{{"a"}, "", {}, "", "SK"}, {{"b"}, "", {}, "", "SP"}});
  ASSERT_TRUE(swde::writeCommandFile(two, path, nullptr));
  EXPECT_EQ(readFile(path), "SK -pwe a ;\r\nSP -pwe b ;\r\n");
  // The temporary file went with the rename.
  EXPECT_EQ(folder.entries(), 1u);
}

// The refused names are the empty name, names holding ';', '"', a tab, LF, CR or a control byte,
// and whole option words in any case. The accepted list checked at the end shows that a name
// merely starting with or containing an option word, or a lone high byte, passes.
TEST(WizardWriter, RefusesNamesNoReaderReadsBack) {
  const std::string names[] = {"",   "a;b", "a\"b", "a\tb", "a\nb", "a\rb", "\x1F",
                               "-r", "-PK", "-Pwe", "-pwy", "-pbz", "-RK"};
  TempFolder folder;
  const std::string path = folder / "cmd.txt";
  writeFile(path, "old");
  for (const std::string& name : names) {
    SCOPED_TRACE("[" + name + "]");
    const auto refused = swde::refusedName(name);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text, cp("Tej nazwy pliku nie da się zapisać w pliku poleceń: ") + name);
    EXPECT_EQ(refused->title, "Problem");
    EXPECT_EQ(refused->icon, wizMessage::Icon::Warning);
    // In each place a name goes, nothing is written (an empty output or
    // report is none).
    std::vector<wizCommand> commands = {{{"ok.swd", name}, "", {}, "", "SK"}};
    // An empty output or report means there is none, so the empty name is tried only as an input.
    // The other names are also tried as a merge output and as a report.
    if (!name.empty()) {
      // The merge is given two inputs, because the reader rejects a merge with one input; the name
      // under test is then the only fault in the command.
      commands.push_back({{"a", "b"}, name, {}, "", "SC"});
      commands.push_back({{"a"}, "", {}, name, "SP"});
    }
    for (const wizCommand& command : commands) {
      wizMessage message;
      EXPECT_FALSE(swde::writeCommandFile(listOf({command}), path, &message));
      EXPECT_EQ(message, *refused);
      // The target still holds "old" after each refusal, so the name is refused before the target
      // file is touched.
      EXPECT_EQ(readFile(path), "old");
    }
  }
  // The loop variable is a std::string copied from each const char*, so refusedName gets the same
  // argument type as in the loop above.
  for (const std::string name : {"-pwex", "-", "a-pk.swd", "#", "-r.rpt", "\xB9"})
    EXPECT_FALSE(swde::refusedName(name).has_value()) << name;
}

// The message of a failed save of path, up to the reason.
void expectSaveFailure(const wizMessage& message, const std::string& path) {
  // rfind(prefix, 0) == 0 is a starts-with test: the text starts with the fixed words and the
  // path, then " (" opens a system reason that the next check sees closed by ')'.
  EXPECT_EQ(message.text.rfind(cp("Nie można zapisać pliku poleceń: ") + path + " (", 0), 0u)
      << message.text;
  EXPECT_EQ(message.text.back(), ')');
  EXPECT_EQ(message.title, "Problem");
  EXPECT_EQ(message.icon, wizMessage::Icon::Error);
}

// The list is a function-local static, built on the first call and then shared by the save tests
// below.
const wizCommandList& someCommands() {
  static const wizCommandList list = listOf({{{"a.swd", "b.swd"}, "", {"-pk"}, "r.rpt", "SK"}});
  return list;
}

TEST(WizardWriter, FailedSaveKeepsTheOldFileAndSaysWhy) {
  {
    SCOPED_TRACE("file size limit");
    TempFolder folder;
    const std::string path = folder / "cmd.txt";
    writeFile(path, "old");
    // someCommands writes one line of 36 bytes ("SK -pwe a.swd b.swd -r r.rpt -pk ;" plus CR LF),
    // more than the 8 given here.
    testsupport::FileSizeLimit limit(8);
    // The limit object converts to false when it was not set; the test then stops instead of
    // passing without a failed write.
    ASSERT_TRUE(limit);
    wizMessage message;
    EXPECT_FALSE(swde::writeCommandFile(someCommands(), path, &message));
    expectSaveFailure(message, path);
    EXPECT_EQ(readFile(path), "old");
    // One entry means the folder holds only cmd.txt: no temporary file is left behind after the
    // failed write.
    EXPECT_EQ(folder.entries(), 1u);
  }
  {
    SCOPED_TRACE("a folder in the way");
    TempFolder folder;
    // A folder sits at the target name, so the new file cannot be put in its place. The single
    // entry shows that nothing else was left in the folder.
    const std::string path = folder / "sub";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    wizMessage message;
    EXPECT_FALSE(swde::writeCommandFile(someCommands(), path, &message));
    expectSaveFailure(message, path);
    EXPECT_EQ(folder.entries(), 1u);
  }
  {
    SCOPED_TRACE("a FIFO in the way");
    TempFolder folder;
    const std::string path = folder / "fifo";
    // A FIFO with no reader at the target name must be neither written through nor replaced. lstat
    // checks the entry itself, so the S_ISFIFO check proves it is still the FIFO.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    wizMessage message;
    EXPECT_FALSE(swde::writeCommandFile(someCommands(), path, &message));
    expectSaveFailure(message, path);
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    EXPECT_EQ(folder.entries(), 1u);
  }
  {
    SCOPED_TRACE("missing folder");
    TempFolder folder;
    // The parent folder "none" does not exist, so the save fails before any file can be made.
    const std::string path = folder / "none/cmd.txt";
    wizMessage message;
    EXPECT_FALSE(swde::writeCommandFile(someCommands(), path, &message));
    expectSaveFailure(message, path);
  }
}

// countingSync increments this counter on each call; the test resets it to 0 just before the save,
// so earlier tests do not affect the count.
int g_fileSyncs = 0;

int countingSync(int fd) {
  ++g_fileSyncs;
  return ::fsync(fd);
}

// The command file is on disk before it replaces the old one: a crash right
// after the save leaves the old file or the whole new one, never an empty
// file under the name.
TEST(WizardWriter, TheNewFileIsSyncedBeforeItReplacesTheOld) {
  TempFolder folder;
  const std::string path = folder / "cmd.txt";
  writeFile(path, "old");
  g_fileSyncs = 0;
  ASSERT_TRUE(
      swde::writeCommandFile(someCommands(), path, nullptr, {nullptr, nullptr, &countingSync}));
  EXPECT_EQ(g_fileSyncs, 1);
  // The whole file equals the single command's line, so the synced file is the one that took the
  // old file's place.
  EXPECT_EQ(readFile(path), swde::commandLine(someCommands().at(0)));
}

TEST(WizardWriter, FailedSaveIntoAReadOnlyFolder) {
  TempFolder folder;
  const std::string path = folder / "cmd.txt";
  writeFile(path, "old");
  // The folder gets mode 0555 so that a process without root cannot create or rename entries in
  // it. Root ignores these bits, which is why the write runs in a child that drops root.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  // In a child that is no root, for whom the folder is read-only.
  const bool failed = testsupport::inChild([&] {
    // If root cannot be dropped, the child returns false, so the test fails instead of checking a
    // save that root would have been allowed to make.
    if (!testsupport::dropRoot()) return false;
    wizMessage message;
    return !swde::writeCommandFile(someCommands(), path, &message) &&
           message.text.rfind(cp("Nie można zapisać pliku poleceń: ") + path + " (", 0) == 0 &&
           message.icon == wizMessage::Icon::Error;
  });
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_TRUE(failed);
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(folder.entries(), 1u);
}

// ---------------------------------------------------------------------------

TEST(WizardReader, ReadsWhatTheConsoleRunsAsItReadsIt) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<wizCommand> commands;
  };
  const wizCommand ga5{
      {"/dane/obr05.swd"}, "/dane/aut/obr05_crc.swd", {}, "/raporty/aut05.rpt", "GA"};
  const wizCommand ga6{
      {"/dane/obr06.swd"}, "/dane/aut/obr06_crc.swd", {}, "/raporty/aut06.rpt", "GA"};
  const wizCommand sp{{"obr05.swde"}, "", {}, "rap05.rpt", "SP"};
  // In the CR LF case the text gives "-rk -pk" but the expected options are {"-pk", "-rk"}. The
  // reader therefore stores options in its own fixed order, not in the order of the text.
  const Case cases[] = {
      {"the help text's example",
       "# autoryzacja obrębu 5\n"
       "GA -pwe /dane/obr05.swd\n"
       "   -pwy /dane/aut/obr05_crc.swd -r /raporty/aut05.rpt;\n"
       "# autoryzacja obrębu 6\n"
       "GA -pwe /dane/obr06.swd\n"
       "   -pwy /dane/aut/obr06_crc.swd -r /raporty/aut06.rpt;\n"
       "SP -pwe obr05.swde -r rap05.rpt;\n",
       {ga5, ga6, sp}},
      {"CR LF",
       "SK -pwe a.swd -r r.rpt;\r\nSP -pwe b.swd -rk -pk;\r\n",
       {{{"a.swd"}, "", {}, "r.rpt", "SK"}, {{"b.swd"}, "", {"-pk", "-rk"}, "", "SP"}}},
      {"-pwe then a line end", "sk -pwe\na.swd\nb.swd;", {{{"a.swd", "b.swd"}, "", {}, "", "SK"}}},
      {"two commands on a line",
       "sk -pwe a;sp -pwe b;",
       {{{"a"}, "", {}, "", "SK"}, {{"b"}, "", {}, "", "SP"}}},
      {";; and a single word skipped", ";;sk;  ;sk -pwe a;", {{{"a"}, "", {}, "", "SK"}}},
      {"no blank: one word, skipped", "sk-pwe a.swd;sk -pwe b;", {{{"b"}, "", {}, "", "SK"}}},
      {"unknown function word skipped", "xx -pwe a;sk -pwe b;", {{{"b"}, "", {}, "", "SK"}}},
      {"# after the function word is a word to the line end",
       "sk -pwe a#1.swd -r r.rpt\n;",
       {{{"a#1.swd -r r.rpt"}, "", {}, "", "SK"}}},
      {"last piece without ;", "sk -pwe a;sk -pwe b", {{{"a"}, "", {}, "", "SK"}}},
      {"upper-case keywords, mixed-case names",
       "Sc -PWE Opis.DAT Geom.dat -PWY Wynik.Dat -PBZ;",
       {{{"Opis.DAT", "Geom.dat"}, "Wynik.Dat", {"-pbz"}, "", "SC"}}},
      {"a name holding -pk stays a name", "sk -pwe a-pk.swd;", {{{"a-pk.swd"}, "", {}, "", "SK"}}},
      {"quoted names",
       "sk -pwe \"moje dane/a b.swd\" \"#x\";",
       {{{"moje dane/a b.swd", "#x"}, "", {}, "", "SK"}}},
      {"byte-order mark", "\xEF\xBB\xBFsk -pwe a;", {{{"a"}, "", {}, "", "SK"}}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder / "cmd.txt";
    writeFile(path, c.text);
    wizCommandList list;
    wizMessage message;
    EXPECT_TRUE(swde::readCommandFile(list, path, &message)) << message.text;
    EXPECT_EQ(list, listOf(c.commands));
  }
}

TEST(WizardReader, StopsAtAWrongPieceKeepingTheCommandsBefore) {
  // Every failure message starts with this line. atPiece adds the number of the failing piece and
  // the cause, passing the cause through cp like the fixed words.
  const std::string failed = cp("Otwarcie pliku pleceń niemożliwe") + "\n";
  auto atPiece = [&](int n, const std::string& cause) {
    return failed + cp("Błąd przetwarzania pliku z poleceniami w linii ") + std::to_string(n) +
           ". " + cp(cause.c_str());
  };
  struct Case {
    const char* what;
    std::string text;
    // kept is the number of commands read before the failing piece; they stay in the list even
    // though the read returns false.
    std::size_t kept;
    std::string message;
  };
  // The number in a message counts pieces between ';' marks, not lines of text. "sk -pwe a;;sp -r
  // r.rpt;" fails at 3, because the empty piece between ";;" is counted, and the one-line merge
  // case reports 2.
  const Case cases[] = {
      {"over-long piece", "sk -pwe a;\nsk -pwe " + std::string(70000, 'x') + ";", 1,
       atPiece(2, "polecenie jest dłuższe niż 65534 znaki")},
      {"comments only", "sk -pwe a;\n# one\n# two\n;", 1,
       atPiece(2, "polecenie zawiera same komentarze, brak nazwy funkcji")},
      {"merge with one input", "sk -pwe a;sc -pwe a -pwy m;", 1,
       atPiece(2, "Błąd linii poleceń : zła liczba plików wejściowych")},
      {"merge without output", "sc -pwe a b;", 0,
       atPiece(1, "Błąd linii poleceń : brak nazwy pliku wynikowego")},
      // An empty output name: refused as the main program refuses it.
      {"authorization with an empty output", "sk -pwe a;ga -pwe a -pwy \"\";", 1,
       atPiece(2, "Błąd linii poleceń : brak nazwy pliku wynikowego")},
      {"verification with an empty output", "wa -pwe a -pwy \"\";", 0,
       atPiece(1, "Błąd linii poleceń : brak nazwy pliku wynikowego")},
      {"no input", "sk -pwe a;;sp -r r.rpt;", 1,
       atPiece(3, "Błąd linii poleceń : zła liczba plików wejściowych")},
      {"output given again", "sk -pwe a;sc -pwe a b -pwy m -pwy n;", 1,
       atPiece(2, "Błąd przetwarzania listy parametrów: ponownie podano pliki wyjściowe")},
      {"report given again", "sk -pwe a -r x.rpt -r y.rpt;", 0,
       atPiece(1, "Błąd przetwarzania listy parametrów: ponownie podano plik raportu")},
      {"word after a flag", "sk -pwe a -pk b;", 0,
       atPiece(1, "Błąd przetwarzania listy parametrów: nieoczekiwana pozycja -b")},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder / "cmd.txt";
    writeFile(path, c.text);
    wizCommandList list;
    wizMessage message;
    EXPECT_FALSE(swde::readCommandFile(list, path, &message));
    EXPECT_EQ(list.size(), c.kept);
    EXPECT_EQ(message.text, c.message);
    EXPECT_EQ(message.title, "Problem");
    EXPECT_EQ(message.icon, wizMessage::Icon::Error);
  }
}

// The list already holds one command before each read. Its size of 1 afterwards shows that a
// failed open leaves the list as it was.
TEST(WizardReader, RefusesWhatIsNoReadableFileWithoutWaiting) {
  TempFolder folder;
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string cannot = cp("Otwarcie pliku pleceń niemożliwe") + "\n" +
                             cp("Nie można otworzyć pliku z poleceniami: ");
  // A FIFO without a writer would hold a blocking open for ever.
  for (const std::string& path : {folder / "missing.txt", folder.path(), fifo, std::string()}) {
    SCOPED_TRACE(path);
    wizCommandList list;
    list.append(wizCommand{{"kept"}, "", {}, "", "SK"});
    wizMessage message;
    EXPECT_FALSE(swde::readCommandFile(list, path, &message));
    // The message ends with the path exactly as given, so for the empty path it is just the two
    // fixed lines.
    EXPECT_EQ(message.text, cannot + path);
    EXPECT_EQ(list.size(), 1u);
  }
}

// parseCommand reads one piece without its ';'. Its leading "# note" line is skipped as a comment,
// and the cause of a rejected piece is returned through the optional third argument.
TEST(WizardReader, ParsesOnePiece) {
  wizCommand command;
  EXPECT_TRUE(swde::parseCommand(command, "# note\nsp -pwe a -rk -r r.rpt"));
  EXPECT_EQ(command, (wizCommand{{"a"}, "", {"-rk"}, "r.rpt", "SP"}));
  std::string cause;
  EXPECT_FALSE(swde::parseCommand(command, "zz -pwe a", &cause));
  EXPECT_EQ(cause, cp("Pominięto nieznane polecenie: zz"));
}

}  // namespace

namespace {

// The shared piece reader: a read that fails part way is told from the end
// of the file, so neither reader takes a cut file for a whole one.
TEST(CommandPieceReader, TellsAFailedReadFromTheEnd) {
  TempFolder folder;
  const std::string path = folder / "cmd.txt";
  // More than one buffer of commands, so that reading goes back to the disk.
  std::string text;
  // Each line is 16 to 19 bytes, about 37 KB in total, so a read cut after the first piece still
  // leaves many pieces to read.
  for (int i = 0; i < 2000; ++i) text += "sk -pwe a" + std::to_string(i) + ".swd;\n";
  writeFile(path, text);
  swde::iuCommandFile file;
  int err = 0;
  ASSERT_TRUE(file.open(path, err));
  swde::iuCommandFile::Piece piece = file.next();
  ASSERT_EQ(piece.kind, swde::iuCommandFile::Kind::Command);
  EXPECT_EQ(piece.function, "sk");
  EXPECT_EQ(piece.params, "-pwe a0.swd");
  // Reads of the file fail only from here on, after the first piece was read whole.
  testsupport::breakReadsOf(path);
  int pieces = 1;
  do {
    piece = file.next();
    ++pieces;
  } while (piece.kind == swde::iuCommandFile::Kind::Command && pieces <= 2001);
  EXPECT_EQ(piece.kind, swde::iuCommandFile::Kind::ReadError);
  // pieces counts every call to next, the first one and the failing one included. The equal
  // ordinal shows that the error is reported at the piece where the read failed.
  EXPECT_EQ(file.ordinal(), pieces);
}

}  // namespace

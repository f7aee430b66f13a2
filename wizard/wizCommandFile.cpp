/*
 * Reads and writes the wizard's command files. Writing checks every file name of every command
 * with refusedName, turns each command into one line with commandLine, and hands the whole text to
 * plat::replaceFile in one call. Reading takes pieces from iuCommandFile and skips unknown
 * function words. It parses the rest through parseCommand, where iuParameters feeds each parameter
 * word into a CommandSink that fills the wizCommand. Failures come back as false with a wizMessage
 * or a cause text for the caller to show.
 */
#include "wizard/wizCommandFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/iuCommandFile.h"
#include "app/iuCommandToken.h"
#include "app/iuParameters.h"
#include "platform/CodePage.h"
#include "platform/FileReplace.h"
#include "platform/FileStream.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"

namespace swde {

using plat::cp;

namespace {

const AnsiString& problemTitle() {
  static const AnsiString t = cp("Problem");
  return t;
}

// A name holding a space or '#' is written between double quotes.
bool needsQuotes(const AnsiString& name) {
  return name.find_first_of(" #") != AnsiString::npos;
}

void appendName(AnsiString& line, const AnsiString& name) {
  if (needsQuotes(name))
    line += '"' + name + '"';
  else
    line += name;
  // Each name ends with a space, so the next word can follow directly.
  line += ' ';
}

// The words of one command into its fields, as they stand.
class CommandSink : public iuParameters::Sink {
 public:
  explicit CommandSink(wizCommand& command) : command_(command) {}

  void input(const AnsiString& word) override { command_.inputs.push_back(word); }
  // A later output word replaces an earlier one; emptyOutput_ reflects only the last -pwy.
  void output(const AnsiString& word) override {
    command_.output = word;
    emptyOutput_ = word.empty();
  }
  void report(const AnsiString& word) override { command_.report = word; }
  void skipComments() override { skipComments_ = true; }
  void skipWhiteChars() override { skipWhiteChars_ = true; }
  void condensed() override { condensed_ = true; }
  void error(const AnsiString& message) override { error_ = message; }
  AnsiString echo(const AnsiString& word) const override { return plat::fileNameToCp1250(word); }

  // The options in the order the wizard keeps them.
  void setOptions() {
    // Each option becomes one entry however often it was given. The entries always come in the
    // order -pk, -pbz, -rk, whatever order the file used.
    command_.options.clear();
    if (skipComments_) command_.options.push_back("-pk");
    if (skipWhiteChars_) command_.options.push_back("-pbz");
    if (condensed_) command_.options.push_back("-rk");
  }
  const AnsiString& errorText() const { return error_; }
  // "-pwy" was given an empty name.
  bool emptyOutput() const { return emptyOutput_; }

 private:
  wizCommand& command_;
  bool skipComments_ = false;
  bool skipWhiteChars_ = false;
  bool condensed_ = false;
  bool emptyOutput_ = false;
  AnsiString error_;
};

}  // namespace

std::optional<wizMessage> refusedName(const AnsiString& name) {
  // A name is refused when it is empty, when iuParameters takes it for a parameter word, or when
  // it holds ';', '"' or a control character below 0x20. The first two characters are the ones
  // commandLine uses to end a line and to quote a name.
  bool refused = name.empty() || iuParameters::isParameterWord(name);
  for (const char c : name)
    if (c == ';' || c == '"' || static_cast<unsigned char>(c) < 0x20) refused = true;
  if (!refused) return std::nullopt;
  return wizMessage{
      cp("Tej nazwy pliku nie da się zapisać w pliku poleceń: ") + plat::fileNameToCp1250(name),
      problemTitle(), wizMessage::Icon::Warning};
}

// Example: code SK, inputs a.txt and my file.txt, no output, report r.txt and option -pk give SK
// -pwe a.txt "my file.txt" -r r.txt -pk ; followed by CR LF.
AnsiString commandLine(const wizCommand& command) {
  AnsiString line = command.code + " -pwe ";
  for (const AnsiString& input : command.inputs) appendName(line, input);
  if (!command.output.empty()) {
    line += "-pwy ";
    appendName(line, command.output);
  }
  if (!command.report.empty()) {
    line += "-r ";
    appendName(line, command.report);
  }
  for (const AnsiString& option : command.options) line += option + " ";
  line += ";\r\n";
  return line;
}

bool writeCommandFile(const wizCommandList& list, const AnsiString& path, wizMessage* message,
                      plat::FileCalls calls) {
  AnsiString data;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const wizCommand& command = list.at(i);
    std::vector<const AnsiString*> names;
    for (const AnsiString& input : command.inputs) names.push_back(&input);
    if (!command.output.empty()) names.push_back(&command.output);
    if (!command.report.empty()) names.push_back(&command.report);
    // All names are checked before anything is written. The first refused name returns false, and
    // replaceFile is never called, so the file on disk stays as it was.
    for (const AnsiString* name : names) {
      if (auto refused = refusedName(*name)) {
        if (message) *message = *refused;
        return false;
      }
    }
    data += commandLine(command);
  }
  const int err = plat::replaceFile(path, data, ".olvwiz", calls);
  // A non-zero code from replaceFile becomes an error message holding the path and
  // fileWriteErrorReason's text.
  if (err == 0) return true;
  if (message)
    *message = wizMessage{cp("Nie można zapisać pliku poleceń: ") + plat::fileNameToCp1250(path) +
                              " (" + plat::fileWriteErrorReason(err) + ")",
                          problemTitle(), wizMessage::Icon::Error};
  return false;
}

bool parseCommand(wizCommand& command, const AnsiString& function, const AnsiString& params,
                  AnsiString* cause) {
  // command is reset first. When the function returns false, command may hold whatever was parsed
  // before the failure.
  command = wizCommand();
  const AnsiString code = plat::UpperCase(function);
  // Only the codes SK, SP, SC, GA and WA are accepted, in any letter case.
  if (code != "SK" && code != "SP" && code != "SC" && code != "GA" && code != "WA") {
    if (cause) *cause = cp("Pominięto nieznane polecenie: ") + plat::fileNameToCp1250(function);
    return false;
  }
  command.code = code;
  CommandSink sink(command);
  iuParameters machine(sink, false);
  // A non-zero result from feedText reports the sink's error text as the cause.
  if (machine.feedText(params) != 0) {
    if (cause) *cause = sink.errorText();
    return false;
  }
  sink.setOptions();
  const std::size_t count = command.inputs.size();
  // SC needs exactly two input files; every other code needs at least one.
  if (code == "SC" ? count != 2 : count < 1) {
    if (cause) *cause = cp("Błąd linii poleceń : zła liczba plików wejściowych");
    return false;
  }
  // An empty -pwy name of a function that writes what it names is refused,
  // as the main program refuses it: kept, it would be written back as no
  // -pwy at all, the default name.
  if ((code == "SC" && command.output.empty()) ||
      (sink.emptyOutput() && (code == "GA" || code == "WA"))) {
    if (cause) *cause = cp("Błąd linii poleceń : brak nazwy pliku wynikowego");
    return false;
  }
  return true;
}

bool parseCommand(wizCommand& command, const AnsiString& piece, AnsiString* cause) {
  // pos is 1-based, and nextToken advances it. Leading words starting with '#' are passed over.
  // substr(pos - 1) keeps the text after the function word, and a pos past the end leaves no
  // parameters.
  int pos = 1;
  AnsiString word;
  do {
    word = nextToken(piece, pos);
  } while (!word.empty() && word[0] == '#');
  const AnsiString params =
      static_cast<std::size_t>(pos) <= piece.size() ? piece.substr(pos - 1) : AnsiString();
  return parseCommand(command, word, plat::Trim(params), cause);
}

bool readCommandFile(wizCommandList& list, const AnsiString& path, wizMessage* message) {
  const AnsiString failed = cp("Otwarcie pliku pleceń niemożliwe") + "\n";
  auto fail = [&](const AnsiString& text) {
    if (message) *message = wizMessage{failed + text, problemTitle(), wizMessage::Icon::Error};
    return false;
  };
  // pieceError puts the piece's ordinal from iuCommandFile into the message.
  auto pieceError = [&](int ordinal, const AnsiString& cause) {
    return fail(plat::Format(cp("Błąd przetwarzania pliku z poleceniami w linii %d. %s"),
                             {ordinal, cause}));
  };
  iuCommandFile file;
  int err = 0;
  if (!file.open(path, err))
    return fail(cp("Nie można otworzyć pliku z poleceniami: ") + plat::fileNameToCp1250(path));
  try {
    for (;;) {
      const iuCommandFile::Piece piece = file.next();
      switch (piece.kind) {
        case iuCommandFile::Kind::End:
          return true;
        case iuCommandFile::Kind::ReadError:
          return fail(cp("Nie można odczytać pliku z poleceniami: ") +
                      plat::fileNameToCp1250(path));
        case iuCommandFile::Kind::Skipped:
          continue;
        case iuCommandFile::Kind::Command:
          break;
      }
      const AnsiString code = plat::UpperCase(piece.function);
      // The console skips a function word it does not know.
      if (code != "SK" && code != "SP" && code != "SC" && code != "GA" && code != "WA") continue;
      auto command = std::make_unique<wizCommand>();
      AnsiString cause;
      // Commands are appended as they are parsed, so after a failure list still holds the commands
      // read before it.
      if (!parseCommand(*command, piece.function, piece.params, &cause))
        return pieceError(file.ordinal(), cause);
      list.append(std::move(command));
    }
  } catch (const iuCommandFile::Error& e) {
    // Errors thrown while pieces are read are reported with the ordinal of the piece being read.
    return pieceError(file.ordinal(), e.Message());
  }
}

}  // namespace swde
